#include "PaneViews/PaneDragGrip.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "DesignSystem/DS.h"

namespace kelvra {

PaneDragGrip::PaneDragGrip(const Theme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_hover(DS::hover(), 0, this) {
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Drag to move pane"));
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

PaneDragGrip::~PaneDragGrip() {
    setHovering(false);
}

void PaneDragGrip::setTheme(const Theme& theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

QSize PaneDragGrip::sizeHint() const {
    const double width = 3 * dotDiameter + 2 * dotSpacing + 2 * horizontalPadding;
    const double height = dotDiameter + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void PaneDragGrip::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        QGuiApplication::setOverrideCursor(Qt::OpenHandCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    m_hover.setTarget(hovering ? 1 : 0);
}

void PaneDragGrip::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void PaneDragGrip::leaveEvent(QEvent*) {
    setHovering(false);
}

void PaneDragGrip::hideEvent(QHideEvent*) {
    setHovering(false);
}

void PaneDragGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = m_hover.value();
    const QRectF capsule = QRectF(rect());
    if (hover > 0) {
        const Color tint =
            m_theme.isDark ? Color::grey(1).withOpacity(0.08) : Color::grey(0).withOpacity(0.07);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setOpacity(hover);
        painter.fillPath(path, tint.toQColor());
        painter.setOpacity(1);
    }
    const double opacity = 0.35 + 0.2 * hover;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.foreground.withOpacity(opacity).toQColor());
    const double rowWidth = 3 * dotDiameter + 2 * dotSpacing;
    double x = capsule.center().x() - rowWidth / 2;
    const double y = capsule.center().y() - dotDiameter / 2;
    for (int dot = 0; dot < 3; ++dot, x += dotDiameter + dotSpacing)
        painter.drawEllipse(QRectF(x, y, dotDiameter, dotDiameter));
}

} // namespace kelvra

#include "moc_PaneDragGrip.cpp"
