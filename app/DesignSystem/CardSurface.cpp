#include "DesignSystem/CardSurface.h"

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
    const int px = int(dpr);
    const int middleWidth = bounds.width() - 2 * c;
    const int middleHeight = bounds.height() - 2 * c;
    const int left = bounds.left();
    const int top = bounds.top();
    const int right = left + c + middleWidth;
    const int bottom = top + c + middleHeight;
    const int far = (c + 1) * px; // where the far corners start in the image
    const auto slice = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        painter.drawImage(QRect(x, y, w, h), m_slices, QRect(sx, sy, sw, sh));
    };
    const int cp = c * px;
    slice(left, top, c, c, 0, 0, cp, cp);
    slice(right, top, c, c, far, 0, cp, cp);
    slice(left, bottom, c, c, 0, far, cp, cp);
    slice(right, bottom, c, c, far, far, cp, cp);
    slice(left + c, top, middleWidth, c, cp, 0, px, cp);
    slice(left + c, bottom, middleWidth, c, cp, far, px, cp);
    slice(left, top + c, c, middleHeight, 0, cp, cp, px);
    slice(right, top + c, c, middleHeight, far, cp, cp, px);
    const QRect inside(left + c, top + c, middleWidth, middleHeight);
    if (fill.alpha() == 255)
        painter.fillRect(inside, fill);
    else
        slice(inside.left(), inside.top(), inside.width(), inside.height(), cp, cp, px, px);
}

} // namespace kelvra
