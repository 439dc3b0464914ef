#include "Terminal/TerminalCellMetrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace kelvra::TerminalCellMetrics {

double effectiveFontSize(double fontSize) {
    if (!std::isfinite(fontSize))
        return fallbackFontSize;
    return std::clamp(fontSize, minimumFontSize, maximumFontSize);
}

CellSize cellSize(double fontSize) {
    const double size = effectiveFontSize(fontSize);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Normal);
    const QFontMetricsF metrics(font);

    double width = metrics.inFont(QLatin1Char('M')) ? metrics.horizontalAdvance(QLatin1Char('M')) : 0;
    if (!(std::isfinite(width) && width > 0))
        width = size * 0.6;
    // Qt's descent is positive, so the line is ascent + descent + leading.
    const double line = metrics.ascent() + metrics.descent() + metrics.leading();
    const double height = (std::isfinite(line) && line > 0 ? std::ceil(line) : std::ceil(size * 1.2)) + 1;
    return {width, height};
}

} // namespace kelvra::TerminalCellMetrics
