#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Theme/Color.h"

namespace kelvra::test {

// The design controls need a QApplication; this suite's program is shared with plain tests,
// so the fixture brings one up for the process the first time it is needed.
class DesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "theme_tests";
            static char* argv[] = {name, nullptr};
            // Never destroyed: tearing Qt down from a static destructor races its own globals.
            new QApplication(argc, argv);
        }
    }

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
