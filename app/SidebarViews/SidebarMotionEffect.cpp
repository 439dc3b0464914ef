#include "SidebarViews/SidebarMotionEffect.h"

#include <QPainter>

#include <algorithm>

namespace kelvra {

void SidebarMotionEffect::set(double opacity, double scale, QPointF anchor, QPointF offset) {
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    m_scale = scale;
    m_anchor = anchor;
    m_offset = offset;
    update();
}

void SidebarMotionEffect::setReach(QMarginsF reach) {
    m_reach = reach;
    updateBoundingRect();
}

QRectF SidebarMotionEffect::boundingRectFor(const QRectF& rect) const {
    // A spring passing full size draws a little beyond the box as well.
    const double grow = std::max(0.0, m_scale - 1.0);
    return rect.marginsAdded(m_reach).adjusted(-rect.width() * grow, -rect.height() * grow, rect.width() * grow,
                                               rect.height() * grow);
}

void SidebarMotionEffect::draw(QPainter* painter) {
    if (m_opacity <= 0)
        return;
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF anchor(bounds.left() + bounds.width() * m_anchor.x(), bounds.top() + bounds.height() * m_anchor.y());
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(anchor + m_offset);
    painter->scale(m_scale, m_scale);
    painter->translate(-anchor);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

} // namespace kelvra
