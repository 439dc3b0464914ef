#include "DesignSystem/CardSurface.h"

#include "DesignSystem/NineSlice.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelvra {

void CardSurface::paintPath(QPainter& painter, const QRect& bounds, double cornerRadius, const QColor& fill,
                            const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void CardSurface::prepare(double cornerRadius, const QColor& fill, const QColor& border, double devicePixelRatio) {
    if (cornerRadius == m_cornerRadius && fill == m_fill && border == m_border &&
        devicePixelRatio == m_devicePixelRatio && !m_slices.isNull())
        return;
    m_cornerRadius = cornerRadius;
    m_fill = fill;
    m_border = border;
    m_devicePixelRatio = devicePixelRatio;
    // The outline's own pixel beyond the radius keeps the curve wholly inside the corner slices.
    m_corner = int(std::ceil(std::max(cornerRadius, 0.0))) + 1;
    const int side = 2 * m_corner + 1;
    m_slices = QImage(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_slices.setDevicePixelRatio(devicePixelRatio);
    m_slices.fill(Qt::transparent);
    QPainter painter(&m_slices);
    paintPath(painter, QRect(0, 0, side, side), cornerRadius, fill, border);
}

void CardSurface::paint(QPainter& painter, const QRect& bounds, double cornerRadius, const QColor& fill,
                        const QColor& border) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    prepare(cornerRadius, fill, border, dpr);
    const int c = m_corner;
    // Fractional pixel ratios put the slices' seams between pixels: the path draws those exactly.
    if (bounds.width() < 2 * c + 1 || bounds.height() < 2 * c + 1 || dpr != std::floor(dpr)) {
        paintPath(painter, bounds, cornerRadius, fill, border);
        return;
    }
    // The middle is the fill alone: filled, not stretched from the slices.
    drawNineSlice(painter, bounds, m_slices, c, false);
    painter.fillRect(bounds.adjusted(c, c, -c, -c), fill);
}

} // namespace kelvra
