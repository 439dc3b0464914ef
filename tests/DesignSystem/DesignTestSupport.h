#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "DesignSystem/Spring.h"
#include "Theme/Color.h"
#include "support/PictureCompare.h"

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
