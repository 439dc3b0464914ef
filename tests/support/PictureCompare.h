#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace kelvra::test {

// A patterned ground at a pixel ratio, so a slice drawn over the wrong place or a seam left open
// shows.
inline QImage patternedCanvas(QSize size, double devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(QColor(30, 90, 160));
    QPainter painter(&image);
    for (int x = 0; x < size.width(); x += 7)
        painter.fillRect(QRect(x, 0, 3, size.height()), QColor(200, 60, 40));
    return image;
}

// The largest difference of any channel of any pixel between two images of one size.
inline int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace kelvra::test
