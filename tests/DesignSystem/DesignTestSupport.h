#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "DesignSystem/Spring.h"
#include "Theme/Color.h"

#include <algorithm>
#include <vector>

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

inline double alphaOf(const QColor& c) {
    return c.alphaF();
}

// The furthest a spring's swing takes a move of 0 to 1 (past 1 when the spring overshoots).
inline double swingPeak(const Spring& spring) {
    double peak = 0;
    for (double t = 0; t < spring.settleSeconds(); t += 0.002)
        peak = std::max(peak, spring.progress(t));
    return peak;
}

// Collects what Qt logs while it lives (Qt's own colour warnings among it).
class LoggedMessages final {
public:
    LoggedMessages() : m_previous(qInstallMessageHandler(collect)) { messages().clear(); }
    ~LoggedMessages() { qInstallMessageHandler(m_previous); }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    static std::vector<QString>& messages() {
        static std::vector<QString> logged;
        return logged;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
        messages().push_back(message);
    }

    QtMessageHandler m_previous;
};

} // namespace kelvra::test
