#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "Theme/Theme.h"

class QMenu;

namespace kelvra {

// The colour submenus of cards and group headers: a first entry that clears the colour (with a
// swatch when `clearSwatch` is given), then "Black" to "White" for the indices 0 to 7, each with a
// 12-point swatch of the theme's colour. Choosing an entry calls `choose` with its index, or none
// for the first entry.
QMenu* addSidebarColorMenu(QMenu& parent, const QString& title, const QString& clearText,
                           const std::optional<Color>& clearSwatch, const Theme& theme,
                           std::function<void(std::optional<int>)> choose);

} // namespace kelvra
