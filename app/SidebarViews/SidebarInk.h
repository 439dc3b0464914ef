#pragma once

#include <QColor>

#include "Theme/Theme.h"

namespace kelvra {

// The one grey of the workspace sidebar's controls (fills, strokes, secondary texts): white level
// 0.94 on dark themes and 0.08 on light ones; states change only its opacity, held within 0…1.
QColor sidebarInk(const Theme& theme, double opacity);

} // namespace kelvra
