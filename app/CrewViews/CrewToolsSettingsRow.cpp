#include "CrewViews/CrewToolsSettingsRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <numbers>

#include "AppModel/AppModel.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kChipHeight = 22;
constexpr double kChipInset = 9;
constexpr double kChipSpacing = 5;
constexpr double kSymbol = 10;

// The 26-point tile behind the crew symbol.
class CrewToolsTile final : public QWidget {
public:
    CrewToolsTile(AppModel& app, QWidget* parent) : QWidget(parent), m_app(app) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = m_app.theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutral(theme, 0.04));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        SymbolIcon::paint(painter, QRectF(rect()), QStringLiteral("point.3.connected.trianglepath.dotted"), 12,
                          withOpacity(theme.foreground, 0.55));
    }

private:
    AppModel& m_app;
};

// One command line's capsule: registered in the agent's colour, else quiet; a spinner while its
// change runs.
class CrewToolChip final : public QAbstractButton {
public:
    CrewToolChip(AppModel& app, CrewToolsSettings& state, CrewInstaller::CLI cli, QWidget* parent)
        : QAbstractButton(parent), m_app(app), m_state(state), m_cli(cli) {
        setCursor(Qt::PointingHandCursor);
        setText(CrewToolsSettings::chipName(cli));
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(900);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        sync();
    }

    void sync() {
        const bool registered = m_state.isRegistered(m_cli);
        setEnabled(m_state.isChipEnabled(m_cli));
        setToolTip(CrewToolsSettings::chipHelp(m_cli, registered));
        setAccessibleName(text());
        if (m_state.isBusy(m_cli) && m_spin.state() != QAbstractAnimation::Running)
            m_spin.start();
        else if (!m_state.isBusy(m_cli))
            m_spin.stop();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(DesignPaint::font(11, QFont::Medium)).horizontalAdvance(text());
        return {int(std::ceil(kChipInset * 2 + kSymbol + kChipSpacing + textWidth)), int(kChipHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = m_app.theme();
        const bool registered = m_state.isRegistered(m_cli);
        const QColor agent = CrewToolsSettings::agentOf(m_cli).chartColor(theme).toQColor();
        const QColor ink = registered ? agent : withOpacity(theme.foreground, 0.55);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        const QRectF capsule(0, 0, width(), kChipHeight);
        const double radius = kChipHeight / 2;
        QColor fill = registered ? agent : neutral(theme, 0.04);
        if (registered)
            fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(capsule, radius, radius);
        QColor border = registered ? agent : neutral(theme, 0.12);
        if (registered)
            border.setAlphaF(0.35);
        strokeInside(painter, capsule, radius, 0.5, border);

        const QRectF symbol(kChipInset, (kChipHeight - kSymbol) / 2, kSymbol, kSymbol);
        if (m_state.isBusy(m_cli)) {
            QPen pen(withOpacity(theme.foreground, 0.55), 1.4);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const int start = int(-m_spin.currentValue().toDouble() * 16);
            painter.drawArc(symbol.adjusted(1, 1, -1, -1), start, 270 * 16);
        } else {
            SymbolIcon::paint(painter, symbol,
                              registered ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle"),
                              kSymbol, ink);
        }
        painter.setPen(ink);
        painter.setFont(DesignPaint::font(11, QFont::Medium));
        painter.drawText(QRectF(symbol.right() + kChipSpacing, 0, width(), kChipHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    AppModel& m_app;
    CrewToolsSettings& m_state;
    CrewInstaller::CLI m_cli;
    QVariantAnimation m_spin;
};

} // namespace

CrewToolsSettingsRow::CrewToolsSettingsRow(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new CrewToolsSettings(app, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_tile = new CrewToolsTile(app, this);
    row->addWidget(m_tile, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    m_title = new QLabel(QStringLiteral("Crew tools in agent CLIs"), this);
    m_title->setFont(DesignPaint::font(12.5, QFont::DemiBold));
    m_description = new QLabel(this);
    m_description->setFont(DesignPaint::font(10.5, QFont::Normal));
    m_description->setWordWrap(true);
    heading->addWidget(m_title);
    heading->addWidget(m_description);
    column->addLayout(heading);
    m_chips = new QWidget(this);
    m_flow = new FlowLayout(6, 6, m_chips);
    m_flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);
    row->addLayout(column, 1);

    connect(m_state, &CrewToolsSettings::changed, this, &CrewToolsSettingsRow::rebuild);
    connect(&m_app, &AppModel::themeChanged, this, &CrewToolsSettingsRow::applyTheme);
    applyTheme();
    rebuild();
}

CrewToolsSettingsRow::~CrewToolsSettingsRow() = default;

QAbstractButton* CrewToolsSettingsRow::chip(CrewInstaller::CLI cli) const {
    const auto found = m_chipButtons.find(cli);
    return found == m_chipButtons.end() ? nullptr : found->second.data();
}

QString CrewToolsSettingsRow::descriptionText() const { return m_description->text(); }

void CrewToolsSettingsRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QCoro::connect(m_state->refresh(), this, [] {});
}

void CrewToolsSettingsRow::applyTheme() {
    const Theme& theme = m_app.theme();
    CrewViewStyle::setTextColor(m_title, theme.foreground.toQColor());
    CrewViewStyle::setTextColor(m_description, withOpacity(theme.foreground, 0.35));
    update();
    for (const auto& [cli, button] : m_chipButtons)
        if (button)
            button->update();
}

void CrewToolsSettingsRow::rebuild() {
    m_description->setText(m_state->description());
    const std::vector<CrewInstaller::CLI>& present = m_state->present();
    std::vector<CrewInstaller::CLI> shown;
    for (const auto& [cli, button] : m_chipButtons)
        if (button)
            shown.push_back(cli);
    if (shown != present) {
        for (auto& [cli, button] : m_chipButtons)
            delete button.data();
        m_chipButtons.clear();
        for (const CrewInstaller::CLI cli : present) {
            auto* chip = new CrewToolChip(m_app, *m_state, cli, m_chips);
            const CrewInstaller::CLI target = cli;
            connect(chip, &QAbstractButton::clicked, this, [this, target] { m_state->toggle(target); });
            m_flow->addWidget(chip);
            m_chipButtons[cli] = chip;
        }
    }
    for (auto& [cli, button] : m_chipButtons)
        if (auto* chip = dynamic_cast<CrewToolChip*>(button.data()))
            chip->sync();
    m_chips->setVisible(!present.empty());
    m_flow->invalidate();
    updateGeometry();
}

} // namespace kelvra

#include "moc_CrewToolsSettingsRow.cpp"
