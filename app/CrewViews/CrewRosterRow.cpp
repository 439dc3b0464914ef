#include "CrewViews/CrewRosterRow.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "AppModel/AppModel.h"
#include "CrewViews/CrewRosterView.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kRowInsetX = 8;
constexpr double kRowInsetY = 7;
constexpr double kRowTile = 22;
constexpr double kRowColumnGap = 10;
constexpr double kRowLineGap = 3;
constexpr double kRowPillHeight = 18;
constexpr double kRowPillInset = 8;
constexpr double kRowDot = 5;
constexpr double kRowTrailingGap = 6;
constexpr double kRowButtonHeight = 14;
constexpr int kRowTaskLines = 2;

QFont nameFont() { return DesignPaint::font(12.5, QFont::DemiBold); }
QFont agentFont() { return DesignPaint::font(11, QFont::Normal); }
QFont tagFont() { return DesignPaint::font(9.5, QFont::Medium); }
QFont placeFont() { return DesignPaint::font(10, QFont::Normal, true); }
QFont taskFont() { return DesignPaint::font(10.5, QFont::Normal); }
QFont pillFont() { return DesignPaint::font(9.5, QFont::DemiBold); }
QFont buttonFont() { return DesignPaint::font(10, QFont::Medium); }

const QString kRowMakeOrchestrator = QStringLiteral("Make orchestrator");

// The task wrapped into at most two lines, the second ending in an ellipsis when cut.
QStringList taskLines(const QString& task, double width) {
    QStringList lines;
    if (task.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(task, taskFont());
    layout.beginLayout();
    for (int index = 0; index < kRowTaskLines; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << task.mid(line.textStart(), line.textLength()).trimmed();
        if (index == kRowTaskLines - 1 && line.textStart() + line.textLength() < task.size())
            lines.last() = QFontMetricsF(taskFont()).elidedText(task.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

// "Make orchestrator" with a crown, in the accent colour; no chrome. Its row fades it.
class MakeOrchestratorButton final : public QAbstractButton {
public:
    MakeOrchestratorButton(AppModel& app, const QString& name, QWidget* parent) : QAbstractButton(parent), m_app(app) {
        setText(kRowMakeOrchestrator);
        setToolTip(QStringLiteral("Hand the orchestrator role to ") + name);
        setAccessibleName(kRowMakeOrchestrator);
        setCursor(Qt::PointingHandCursor);
        resize(sizeHint());
    }
    void setFade(double fade) {
        m_fade = fade;
        update();
    }
    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(buttonFont()).horizontalAdvance(text());
        return {int(std::ceil(10 + 4 + textWidth)), int(kRowButtonHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(std::clamp(m_fade, 0.0, 1.0));
        const QColor accent = m_app.theme().accent.toQColor();
        SymbolIcon::paint(painter, QRectF(0, (height() - 10) / 2.0, 10, 10), QStringLiteral("crown"), 10, accent);
        painter.setFont(buttonFont());
        painter.setPen(accent);
        painter.drawText(QRectF(14, 0, width() - 14, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    AppModel& m_app;
    double m_fade = 0;
};

} // namespace

CrewRosterRow::CrewRosterRow(CrewRosterView& roster, CrewMember member, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_member(std::move(member)), m_highlight(DS::hover(), 0, this),
      m_buttonOpacity(DS::hover(), 0, this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    const CrewRosterRowLook look = roster.look(m_member);
    setToolTip(look.toolTip);
    setAccessibleName(look.accessibleName);
    if (m_member.role == CrewRole::worker) {
        auto* button = new MakeOrchestratorButton(roster.app(), look.name, this);
        m_makeOrchestrator = button;
        button->hide();
        const Uuid pane = m_member.paneID;
        connect(button, &QAbstractButton::clicked, this, [this, pane] { m_roster.makeOrchestrator(pane); });
        connect(&m_buttonOpacity, &SpringValue::changed, this, [this, button] { button->setFade(m_buttonOpacity.value()); });
        connect(&m_buttonOpacity, &SpringValue::settled, this, [this, button] {
            if (m_buttonOpacity.target() <= 0)
                button->hide();
        });
    }
    connect(&m_highlight, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&roster, &CrewRosterView::hoverChanged, this, &CrewRosterRow::followHover);
    // A row made under a hovered pointer starts in its settled look.
    followHover();
    finishAnimations();
}

CrewRosterRow::~CrewRosterRow() = default;

bool CrewRosterRow::isHighlighted() const { return m_roster.hoveredPaneID() == m_member.paneID; }

void CrewRosterRow::finishAnimations() {
    m_highlight.snapTo(m_highlight.target());
    m_buttonOpacity.snapTo(m_buttonOpacity.target());
    if (m_makeOrchestrator) {
        static_cast<MakeOrchestratorButton*>(m_makeOrchestrator)->setFade(m_buttonOpacity.value());
        m_makeOrchestrator->setVisible(m_buttonOpacity.target() > 0);
    }
}

void CrewRosterRow::followHover() {
    const bool highlighted = isHighlighted();
    m_highlight.setTarget(highlighted ? 1 : 0);
    if (m_makeOrchestrator) {
        if (highlighted) {
            placeButton();
            m_makeOrchestrator->show();
        }
        m_buttonOpacity.setTarget(highlighted ? 1 : 0);
    }
    update();
}

double CrewRosterRow::pillWidth() const {
    const QString word = m_roster.presenceWord(m_roster.app().crew().presence(m_member.paneID));
    return std::ceil(2 * kRowPillInset + kRowDot + 4 + QFontMetricsF(pillFont()).horizontalAdvance(word));
}

int CrewRosterRow::heightForWidth(int width) const {
    const CrewRosterRowLook look = m_roster.look(m_member);
    double trailing = std::max(pillWidth(), m_makeOrchestrator ? double(m_makeOrchestrator->sizeHint().width()) : 0.0);
    const double textWidth = width - 2 * kRowInsetX - kRowTile - 2 * kRowColumnGap - trailing;
    double text = QFontMetricsF(nameFont()).height() + kRowLineGap + QFontMetricsF(placeFont()).height();
    const QStringList task = taskLines(look.task, textWidth);
    if (!task.isEmpty())
        text += kRowLineGap + task.size() * QFontMetricsF(taskFont()).height();
    const double trailingHeight = kRowPillHeight + (m_makeOrchestrator ? kRowTrailingGap + kRowButtonHeight : 0);
    return int(std::ceil(2 * kRowInsetY + std::max({kRowTile, text, trailingHeight})));
}

QSize CrewRosterRow::sizeHint() const {
    const int width = CrewRosterView::width - 12;
    return {width, heightForWidth(width)};
}

void CrewRosterRow::placeButton() {
    if (!m_makeOrchestrator)
        return;
    const QSize size = m_makeOrchestrator->sizeHint();
    m_makeOrchestrator->setGeometry(int(width() - kRowInsetX - size.width()), int(kRowInsetY + kRowPillHeight + kRowTrailingGap),
                                    size.width(), size.height());
}

void CrewRosterRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButton();
}

void CrewRosterRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_roster.rowEntered(m_member.paneID);
}

void CrewRosterRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_roster.rowLeft(m_member.paneID);
}

void CrewRosterRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CrewRosterRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        m_roster.activateRow(m_member.paneID);
}

void CrewRosterRow::paintEvent(QPaintEvent*) {
    const Theme& theme = m_roster.app().theme();
    const CrewRosterRowLook look = m_roster.look(m_member);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (const double highlight = std::clamp(m_highlight.value(), 0.0, 1.0); highlight > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(CrewViewStyle::neutralTint(theme, 0.7 * highlight));
        painter.drawRoundedRect(area, 8, 8);
    }

    // Role tile.
    const QRectF tile(kRowInsetX, kRowInsetY, kRowTile, kRowTile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.isOrchestrator ? withOpacity(theme.accent, 0.14) : CrewViewStyle::neutralTint(theme));
    painter.drawRoundedRect(tile, 6, 6);
    SymbolIcon::paint(painter, tile, look.glyph, 10,
                      look.isOrchestrator ? theme.accent.toQColor() : withOpacity(theme.foreground, 0.55));

    // Presence pill, always at its ideal size.
    const double pill = pillWidth();
    const QRectF pillRect(area.right() - kRowInsetX - pill, kRowInsetY, pill, kRowPillHeight);
    QColor pillFill = look.presenceColor;
    pillFill.setAlphaF(pillFill.alphaF() * 0.12);
    painter.setBrush(pillFill);
    painter.drawRoundedRect(pillRect, 7.5, 7.5);
    QColor pillRim = look.presenceColor;
    pillRim.setAlphaF(pillRim.alphaF() * 0.3);
    strokeInside(painter, pillRect, 7.5, 0.5, pillRim);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.presenceColor);
    painter.drawEllipse(QRectF(pillRect.left() + kRowPillInset, pillRect.center().y() - kRowDot / 2, kRowDot, kRowDot));
    painter.setPen(look.presenceColor);
    painter.setFont(pillFont());
    painter.drawText(QRectF(pillRect.left() + kRowPillInset + kRowDot + 4, pillRect.top(), pill, kRowPillHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, look.presenceWord);

    // Text column.
    const double trailing =
        std::max(pill, m_makeOrchestrator ? double(m_makeOrchestrator->sizeHint().width()) : 0.0);
    const double left = tile.right() + kRowColumnGap;
    const double textWidth = std::max(0.0, area.right() - kRowInsetX - trailing - kRowColumnGap - left);
    double y = kRowInsetY;
    const QFontMetricsF nameMetrics(nameFont());
    const double nameHeight = nameMetrics.height();
    double x = left;
    const auto drawPiece = [&](const QString& text, const QFont& font, const QColor& color) {
        if (x >= left + textWidth)
            return;
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, left + textWidth - x);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, y, left + textWidth - x, nameHeight), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += metrics.horizontalAdvance(shown) + 6;
    };
    drawPiece(look.name, nameFont(), look.nameColor);
    drawPiece(look.agentName, agentFont(), withOpacity(theme.foreground, 0.55));
    if (look.isThisPane)
        drawPiece(QStringLiteral("this pane"), tagFont(), withOpacity(theme.foreground, 0.35));
    y += nameHeight + kRowLineGap;

    const QFontMetricsF placeMetrics(placeFont());
    painter.setFont(placeFont());
    painter.setPen(withOpacity(theme.foreground, 0.35));
    painter.drawText(QRectF(left, y, textWidth, placeMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     placeMetrics.elidedText(look.place, Qt::ElideMiddle, textWidth));
    y += placeMetrics.height() + kRowLineGap;

    const QFontMetricsF taskMetrics(taskFont());
    painter.setFont(taskFont());
    painter.setPen(withOpacity(theme.foreground, 0.55));
    for (const QString& line : taskLines(look.task, textWidth)) {
        painter.drawText(QRectF(left, y, textWidth, taskMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += taskMetrics.height();
    }
}

} // namespace kelvra

#include "moc_CrewRosterRow.cpp"
