#include "PaneViews/PaneDragOverlay.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DS.h"
#include "DesignSystem/GlassPanel.h"

namespace kelvra {

namespace {

constexpr int targetAnimationMs = 150;
constexpr double tagSpacing = 6;
constexpr double tagPaddingX = 10;
constexpr double tagPaddingY = 6;
constexpr double tagIconSize = 10;
constexpr double tagCornerRadius = 8;

QFont tagTitleFont() {
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    return font;
}

QRectF toQRect(const PaneRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

PaneDragOverlay::PaneDragOverlay(PaneDragController& controller, const Theme& theme, QWidget* parent)
    : QWidget(parent), m_controller(&controller), m_theme(theme), m_tagPresence(DS::hover(), 0, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    for (QVariantAnimation* animation : {&m_highlightMove, &m_highlightFade}) {
        animation->setDuration(targetAnimationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, &PaneDragOverlay::showWhatIsDrawn);
    }
    m_highlightMove.setStartValue(0.0);
    m_highlightMove.setEndValue(1.0);
    m_highlightFade.setStartValue(0.0);
    m_highlightFade.setEndValue(0.0);
    connect(&m_tagPresence, &SpringValue::changed, this, &PaneDragOverlay::showWhatIsDrawn);
    connect(&controller, &PaneDragController::targetChanged, this, &PaneDragOverlay::targetChanged);
    connect(&controller, &PaneDragController::dragChanged, this, &PaneDragOverlay::dragChanged);
    connect(controller.ghost(), &PaneDragGhost::locationChanged, this, [this] {
        if (m_tagDrag)
            update();
    });
    dragChanged();
    targetChanged();
}

void PaneDragOverlay::setTheme(const Theme& theme) {
    m_theme = theme;
    update();
}

QString PaneDragOverlay::iconName(PaneKind kind) {
    switch (kind) {
    case PaneKind::terminal:
        return QStringLiteral("terminal");
    case PaneKind::browser:
        return QStringLiteral("globe");
    case PaneKind::gitReview:
        return QStringLiteral("arrow.triangle.branch");
    case PaneKind::pullRequest:
        return QStringLiteral("arrow.triangle.pull");
    case PaneKind::fileViewer:
        return QStringLiteral("doc.on.doc");
    case PaneKind::automations:
        return QStringLiteral("bolt");
    case PaneKind::swarm:
        return QStringLiteral("person.2");
    case PaneKind::race:
        return QStringLiteral("play.fill");
    case PaneKind::claudeChat:
        return QStringLiteral("bubble.left");
    }
    return QStringLiteral("terminal");
}

void PaneDragOverlay::targetChanged() {
    const double shownOpacity = m_highlightFade.currentValue().toDouble();
    std::optional<PaneRect> rect;
    if (m_controller && m_controller->target())
        rect = m_controller->highlightRect(*m_controller->target());
    if (rect) {
        // Slide from where the highlight is now; a highlight that was hidden appears in place.
        const double progress = m_highlightMove.currentValue().toDouble();
        const QRectF shown(
            m_highlightFrom.topLeft() + (m_highlightTo.topLeft() - m_highlightFrom.topLeft()) * progress,
            m_highlightFrom.size() + (m_highlightTo.size() - m_highlightFrom.size()) * progress);
        m_highlightTo = toQRect(*rect);
        m_highlightFrom = shownOpacity > 0 ? shown : m_highlightTo;
        m_highlightMove.stop();
        m_highlightMove.start();
    }
    const double wanted = rect ? 1.0 : 0.0;
    if (m_highlightFade.endValue().toDouble() != wanted) {
        m_highlightFade.stop();
        m_highlightFade.setStartValue(shownOpacity);
        m_highlightFade.setEndValue(wanted);
        m_highlightFade.start();
    }
    showWhatIsDrawn();
}

void PaneDragOverlay::dragChanged() {
    const std::optional<PaneDragController::DragState> drag =
        m_controller ? m_controller->drag() : std::nullopt;
    if (drag)
        m_tagDrag = drag;
    m_tagPresence.setTarget(drag ? 1.0 : 0.0);
    showWhatIsDrawn();
}

QString PaneDragOverlay::elidedTitle(const PaneDragController::DragState& drag) const {
    return QFontMetricsF(tagTitleFont())
        .elidedText(QString::fromStdString(drag.title), Qt::ElideRight, titleWidth);
}

QRectF PaneDragOverlay::tagRectFor(const PaneDragController::DragState& drag, QPointF pointer) const {
    const QFontMetricsF metrics(tagTitleFont());
    const double textWidth = std::min(titleWidth, metrics.horizontalAdvance(elidedTitle(drag)));
    const double contentHeight = std::max(tagIconSize, metrics.height());
    return {pointer + tagOffset,
            QSizeF(tagPaddingX * 2 + tagIconSize + tagSpacing + textWidth, tagPaddingY * 2 + contentHeight)};
}

std::optional<QRectF> PaneDragOverlay::tagRect() const {
    if (!m_controller || !m_controller->drag())
        return std::nullopt;
    const PanePoint location = m_controller->ghost()->location();
    return tagRectFor(*m_controller->drag(), {location.x, location.y});
}

void PaneDragOverlay::showWhatIsDrawn() {
    // Hidden while it has nothing to draw, so that the cards below repaint without it.
    const bool drawing = m_highlightFade.currentValue().toDouble() > 0 ||
                         m_highlightFade.endValue().toDouble() > 0 ||
                         (m_tagDrag && m_tagPresence.value() > 0) || m_tagPresence.target() > 0;
    setVisible(drawing);
    update();
}

void PaneDragOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter);
    paintTag(painter);
}

void PaneDragOverlay::paintHighlight(QPainter& painter) const {
    const double opacity = m_highlightFade.currentValue().toDouble();
    if (!(opacity > 0))
        return;
    const double progress = m_highlightMove.currentValue().toDouble();
    const QRectF rect(m_highlightFrom.topLeft() +
                          (m_highlightTo.topLeft() - m_highlightFrom.topLeft()) * progress,
                      m_highlightFrom.size() + (m_highlightTo.size() - m_highlightFrom.size()) * progress);
    painter.save();
    painter.setOpacity(opacity);
    QPainterPath shape;
    shape.addRoundedRect(rect, highlightCornerRadius, highlightCornerRadius);
    painter.fillPath(shape, m_theme.accent.withOpacity(0.14).toQColor());
    // The border lies inside the shape: its centre line runs half a stroke in from the edge.
    constexpr double stroke = 1.5;
    const QRectF inner = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, m_theme.accent.withOpacity(0.675).toQColor());
    gradient.setColorAt(1, m_theme.accent.withOpacity(0.225).toQColor());
    painter.setPen(QPen(QBrush(gradient), stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, highlightCornerRadius - stroke / 2, highlightCornerRadius - stroke / 2);
    painter.restore();
}

void PaneDragOverlay::paintTag(QPainter& painter) const {
    const double presence = m_tagPresence.value();
    if (!m_tagDrag || !(presence > 0))
        return;
    const PanePoint location = m_controller ? m_controller->ghost()->location() : PanePoint{};
    const QRectF panel = tagRectFor(*m_tagDrag, {location.x, location.y});
    painter.save();
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    // Enters growing from 0.9 about its top-left corner.
    const double scale = 0.9 + 0.1 * presence;
    painter.translate(panel.topLeft());
    painter.scale(scale, scale);
    painter.translate(-panel.topLeft());
    GlassPanel::paintBackground(painter, panel, m_theme, tagCornerRadius);
    const QRectF content = panel.adjusted(tagPaddingX, tagPaddingY, -tagPaddingX, -tagPaddingY);
    const QRectF icon(content.left(), content.center().y() - tagIconSize / 2, tagIconSize, tagIconSize);
    m_tagIcon.paint(painter, icon, iconName(m_tagDrag->kind), tagIconSize, m_theme.accent.toQColor());
    painter.setFont(tagTitleFont());
    painter.setPen(m_theme.foreground.toQColor());
    const QRectF title(icon.right() + tagSpacing, content.top(), content.right() - icon.right() - tagSpacing,
                       content.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedTitle(*m_tagDrag));
    GlassPanel::paintRim(painter, panel, m_theme, tagCornerRadius, 1);
    painter.restore();
}

} // namespace kelvra

#include "moc_PaneDragOverlay.cpp"
