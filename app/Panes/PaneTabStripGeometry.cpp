#include "Panes/PaneTabStripGeometry.h"

#include <algorithm>

namespace kelvra {

double PaneTabStripGeometry::tabWidth(double stripWidth, int count) {
    const double available = stripWidth - newTabButtonSize - spacing;
    if (available <= 0)
        return maxTabWidth;
    return std::min(std::max(available / std::max(count, 1), minTabWidth), maxTabWidth);
}

double PaneTabStripGeometry::rowWidth(double stripWidth, int count) {
    const double content = tabWidth(stripWidth, count) * std::max(count, 1);
    return std::max(std::min(content, stripWidth - newTabButtonSize - spacing), minTabWidth);
}

PaneTabEdgeFades PaneTabEdgeFades::compute(double contentOffset, double containerWidth, double contentWidth) {
    // One point of slack either way, so a row scrolled to within a rounding error of its end shows
    // no fade there.
    return {contentOffset > 1, contentOffset + containerWidth < contentWidth - 1};
}

} // namespace kelvra
