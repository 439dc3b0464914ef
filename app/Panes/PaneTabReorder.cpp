#include "Panes/PaneTabReorder.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

int PaneTabReorder::destination() const {
    if (!(width > 0))
        return std::clamp(source, 0, std::max(count - 1, 0));
    // std::round rounds halves away from zero, as a drag of exactly half a tab should count as a step.
    double steps = std::round(translation / width);
    if (!std::isfinite(steps))
        steps = 0;
    const double landing = double(source) + steps;
    return int(std::clamp(landing, 0.0, double(std::max(count - 1, 0))));
}

double PaneTabReorder::offset(int index) const {
    if (index == source)
        return std::min(std::max(translation, -source * width), (count - 1 - source) * width);
    const int target = destination();
    if (source < index && index <= target)
        return -width;
    if (target <= index && index < source)
        return width;
    return 0;
}

} // namespace kelvra
