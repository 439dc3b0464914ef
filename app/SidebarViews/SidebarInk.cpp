#include "SidebarViews/SidebarInk.h"

namespace kelvra {

QColor sidebarInk(const Theme& theme, double opacity) {
    const float level = theme.isDark ? 0.94f : 0.08f;
    return QColor::fromRgbF(level, level, level, float(opacity));
}

} // namespace kelvra
