#include "DesignSystem/NineSlice.h"

#include <QPainter>

namespace kelvra {

void drawNineSlice(QPainter& painter, const QRect& target, const QImage& image, int corner, bool drawInside) {
    const int px = int(image.devicePixelRatio());
    const int c = corner;
    const int middleWidth = target.width() - 2 * c;
    const int middleHeight = target.height() - 2 * c;
    const int left = target.left();
    const int top = target.top();
    const int right = left + c + middleWidth;
    const int bottom = top + c + middleHeight;
    const int cp = c * px;
    const int sourceWidth = image.width() - 2 * cp;
    const int sourceHeight = image.height() - 2 * cp;
    // Where the far corners start in the image.
    const int farX = cp + sourceWidth;
    const int farY = cp + sourceHeight;
    painter.save();
    // Stretching one pixel must repeat it, not blend it with its neighbours across a seam.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto slice = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        painter.drawImage(QRect(x, y, w, h), image, QRect(sx, sy, sw, sh));
    };
    slice(left, top, c, c, 0, 0, cp, cp);
    slice(right, top, c, c, farX, 0, cp, cp);
    slice(left, bottom, c, c, 0, farY, cp, cp);
    slice(right, bottom, c, c, farX, farY, cp, cp);
    slice(left + c, top, middleWidth, c, cp, 0, sourceWidth, cp);
    slice(left + c, bottom, middleWidth, c, cp, farY, sourceWidth, cp);
    slice(left, top + c, c, middleHeight, 0, cp, cp, sourceHeight);
    slice(right, top + c, c, middleHeight, farX, cp, cp, sourceHeight);
    if (drawInside)
        slice(left + c, top + c, middleWidth, middleHeight, cp, cp, sourceWidth, sourceHeight);
    painter.restore();
}

} // namespace kelvra
