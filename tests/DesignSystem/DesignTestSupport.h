#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Theme/Color.h"

namespace kelvra::test {

// Painting fixture for the design controls (the test main provides the QApplication).
class DesignTest : public ::testing::Test {
protected:
    static QImage canvas(int width, int height, QColor fill = Qt::transparent) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        return image;
    }
};

inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline double alphaOf(const QColor& c) {
    return c.alphaF();
}

} // namespace kelvra::test
