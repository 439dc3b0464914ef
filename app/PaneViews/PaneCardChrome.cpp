#include "PaneViews/PaneCardChrome.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "DesignSystem/CardSurface.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/NineSlice.h"

namespace kelvra {

namespace {

// The corners' size in points: the rim's own pixel beyond the radius keeps the curve wholly
// inside them.
int cornerSize(double cornerRadius) {
    return int(std::ceil(std::max(cornerRadius, 0.0))) + 1;
}

} // namespace

void PaneCardChrome::paintPath(QPainter& painter, const QRect& bounds, double cornerRadius,
                               const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(bounds);
    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    QPainterPath corners;
    corners.addRect(area);
    painter.fillPath(corners.subtracted(shape), look.corners);
    for (const QColor& dimming : {look.inactiveDimming, look.dragDimming}) {
        if (dimming.alpha() > 0)
            CardSurface::paintPath(painter, bounds, cornerRadius, dimming, Qt::transparent);
    }
    DesignPaint::strokeInside(painter, area, cornerRadius, 1, DesignPaint::vertical(area, look.rim));
    painter.restore();
}

void PaneCardChrome::prepare(int height, double cornerRadius, const Look& look, double devicePixelRatio) {
    if (height == m_height && cornerRadius == m_cornerRadius && look == m_look &&
        devicePixelRatio == m_devicePixelRatio && !m_column.isNull())
        return;
    m_height = height;
    m_cornerRadius = cornerRadius;
    m_look = look;
    m_devicePixelRatio = devicePixelRatio;
    m_corner = cornerSize(cornerRadius);
    const int width = 2 * m_corner + 1;
    m_column = QImage(QSize(width, height) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_column.setDevicePixelRatio(devicePixelRatio);
    m_column.fill(Qt::transparent);
    QPainter painter(&m_column);
    paintPath(painter, QRect(0, 0, width, height), cornerRadius, look);
    painter.end();
    // The inside is the dimming alone, the same on every pixel: read once, filled on every paint.
    m_inside = m_column.pixelColor(m_column.width() / 2, m_column.height() / 2);
}

void PaneCardChrome::paint(QPainter& painter, const QRect& bounds, double cornerRadius, const Look& look) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int corner = cornerSize(cornerRadius);
    // Fractional pixel ratios put the column's seams between pixels: the paths draw those exactly.
    if (bounds.width() < 2 * corner + 1 || bounds.height() < 2 * corner + 1 || dpr != std::floor(dpr)) {
        paintPath(painter, bounds, cornerRadius, look);
        return;
    }
    prepare(bounds.height(), cornerRadius, look, dpr);
    drawNineSlice(painter, bounds, m_column, m_corner, false);
    if (m_inside.alpha() > 0)
        painter.fillRect(bounds.adjusted(m_corner, m_corner, -m_corner, -m_corner), m_inside);
}

} // namespace kelvra
