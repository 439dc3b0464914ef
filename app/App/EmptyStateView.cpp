#include "App/EmptyStateView.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "App/ShellText.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/MeshBackdrop.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

namespace {

struct Hint {
    ShortcutAction action;
    const char* label;
};

constexpr Hint hints[] = {
    {ShortcutAction::newWorkspace, "new workspace"},
    {ShortcutAction::newTab, "new tab"},
    {ShortcutAction::splitRight, "split pane"},
};

QLabel* centredLabel(const QString& text, double points, QFont::Weight weight, const QColor& color) {
    QLabel* shown = ShellText::label(text, points, weight, color);
    shown->setAlignment(Qt::AlignCenter);
    return shown;
}

constexpr int buttonRise = 10;
constexpr std::chrono::milliseconds appearDelay{80};

// The glow, the disc with its rim and the terminal emblem with its accent shadow; it grows from
// 80% and fades in as the view appears.
class Logo final : public QWidget {
public:
    explicit Logo(const Theme& theme) : m_theme(theme) { setFixedSize(140, 140); }
    void setAppear(double progress) {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
        DesignPaint::scaleAbout(painter, QRectF(rect()), 0.8 + 0.2 * m_progress);
        const QPointF centre = QRectF(rect()).center();
        // Glow: the accent at 10% blurred with radius 18, drawn as a soft radial falloff.
        QRadialGradient glow(centre, 55 + 18);
        glow.setColorAt(0, DesignPaint::withOpacity(m_theme.accent, 0.10));
        glow.setColorAt(55.0 / 73.0, DesignPaint::withOpacity(m_theme.accent, 0.07));
        glow.setColorAt(1, DesignPaint::withOpacity(m_theme.accent, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 70, 70);

        const QRectF disc(centre.x() - 42, centre.y() - 42, 84, 84);
        // The emblem's shadow: the accent at 35%, radius 24, 6 points down.
        QRadialGradient shadow(centre + QPointF(0, 6), 42 + 24);
        shadow.setColorAt(0.45, DesignPaint::withOpacity(m_theme.accent, 0.35 * 0.6));
        shadow.setColorAt(1, DesignPaint::withOpacity(m_theme.accent, 0));
        painter.setBrush(shadow);
        painter.drawEllipse(centre + QPointF(0, 6), 66, 66);

        painter.setBrush(m_theme.isDark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 10));
        painter.drawEllipse(disc);
        DesignPaint::strokeInside(painter, disc, 42, 1, DesignPaint::vertical(disc, m_theme.rimStroke(1.0)));
        SymbolIcon::paint(painter, disc, QStringLiteral("terminal.fill"), 34, m_theme.accent.toQColor());
    }

private:
    Theme m_theme;
    double m_progress = 0;
};

} // namespace

EmptyStateView::EmptyStateView(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_appear(DS::structural(), 0, this) {
    const Theme& theme = app.theme();
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* column = new QWidget;
    stack->addWidget(column);
    auto* backdrop = new AnimatedMeshBackdrop(theme, 1.0);
    m_backdropFade = new QGraphicsOpacityEffect(backdrop);
    backdrop->setGraphicsEffect(m_backdropFade);
    stack->addWidget(backdrop);

    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    layout->addStretch(1);
    m_logo = new Logo(theme);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(26 - 14); // the logo's frame already leaves room under the disc
    layout->addWidget(centredLabel(QStringLiteral("Kelvra"), 24, QFont::Bold, theme.foreground.toQColor()));
    layout->addSpacing(6);
    layout->addWidget(centredLabel(QStringLiteral("Spin up a workspace, or launch a whole agent swarm from a preset."), 12.5,
                            QFont::Normal, DesignPaint::withOpacity(theme.foreground, 0.55)));
    layout->addSpacing(28);

    m_buttonRow = new QWidget;
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* newWorkspace = new PrimaryButtonBody(PrimaryButtonStyle{theme, theme.accent}, QStringLiteral("New workspace"));
    newWorkspace->setSymbol(QStringLiteral("plus"));
    auto* plainTerminal = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Plain terminal"));
    plainTerminal->setSymbol(QStringLiteral("terminal"));
    buttons->addWidget(newWorkspace);
    buttons->addWidget(plainTerminal);
    buttons->addStretch(1);
    m_buttonFade = new QGraphicsOpacityEffect(m_buttonRow);
    m_buttonRow->setGraphicsEffect(m_buttonFade);
    layout->addWidget(m_buttonRow);
    layout->addSpacing(30 - buttonRise);
    m_newWorkspace = newWorkspace;
    m_plainTerminal = plainTerminal;
    connect(newWorkspace, &QAbstractButton::clicked, this,
            [this] { m_app.setActiveModal(AppModal(AppModal::PresetWizard{})); });
    connect(plainTerminal, &QAbstractButton::clicked, this,
            [this] { m_app.addTab(std::nullopt, /*focus=*/true, /*nativeTerminal=*/true); });

    m_hints = new QWidget;
    m_hintLayout = new QHBoxLayout(m_hints);
    m_hintLayout->setContentsMargins(0, 0, 0, 0);
    m_hintLayout->setSpacing(16);
    m_hintFade = new QGraphicsOpacityEffect(m_hints);
    m_hints->setGraphicsEffect(m_hintFade);
    layout->addWidget(m_hints, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(&m_app, &AppModel::settingsChanged, this, &EmptyStateView::rebuildHints);
    rebuildHints();
    connect(&m_appear, &SpringValue::changed, this, &EmptyStateView::applyAppear);
    applyAppear();
}

// Every new empty state plays the appear animation once, from the hidden values.
void EmptyStateView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    QTimer::singleShot(appearDelay, this, [this] {
        m_appeared = true;
        m_appear.setTarget(1);
    });
}

void EmptyStateView::applyAppear() {
    const double progress = m_appear.value();
    const double opacity = std::clamp(progress, 0.0, 1.0);
    m_backdropFade->setOpacity(opacity);
    static_cast<Logo*>(m_logo)->setAppear(progress);
    m_buttonFade->setOpacity(opacity);
    // The row rises into place while its height stays the same.
    const int below = int(std::lround(buttonRise * (1 - progress)));
    m_buttonRow->layout()->setContentsMargins(0, below, 0, buttonRise - below);
    m_hintFade->setOpacity(0.9 * opacity);
}

std::vector<QString> EmptyStateView::hintLabels() const {
    std::vector<QString> labels;
    for (QLabel* shown : m_hints->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        labels.push_back(shown->text());
    return labels;
}

void EmptyStateView::rebuildHints() {
    const Theme& theme = m_app.theme();
    while (QLayoutItem* item = m_hintLayout->takeAt(0)) {
        if (QLayout* pair = item->layout()) {
            while (QLayoutItem* inner = pair->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    m_hintKeys.clear();
    for (const Hint& hint : hints) {
        const std::optional<QString> keys = m_app.shortcutHint(hint.action);
        if (!keys)
            continue;
        auto* cap = new KeyCap(*keys, theme, m_hints);
        m_hintKeys.push_back(*keys);
        QLabel* text = centredLabel(QString::fromLatin1(hint.label), 10.5, QFont::Normal,
                                    DesignPaint::withOpacity(theme.foreground, 0.35));
        text->setParent(m_hints);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addWidget(cap);
        pair->addWidget(text);
        m_hintLayout->addLayout(pair);
    }
    // Without any bound shortcut the row takes no space.
    m_hints->setVisible(!m_hints->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).empty());
}

} // namespace kelvra
