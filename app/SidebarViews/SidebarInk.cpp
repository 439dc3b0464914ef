#include "SidebarViews/SidebarInk.h"

#include <algorithm>

namespace kelvra {

QColor sidebarInk(const Theme& theme, double opacity) {
    const float level = theme.isDark ? 0.94f : 0.08f;
    // Opacities that follow a hover spring pass 1 (and 0) while it overshoots; a colour cannot.
    return QColor::fromRgbF(level, level, level, float(std::clamp(opacity, 0.0, 1.0)));
}

} // namespace kelvra
