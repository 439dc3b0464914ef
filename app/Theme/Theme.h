#pragma once

#include <array>
#include <string>
#include <vector>

#include "Theme/BuiltInThemes.inc"
#include "Theme/Color.h"

namespace kelvra {

// A top-to-bottom linear gradient with evenly spaced stops.
struct LinearGradientSpec final {
    std::vector<Color> stops;
    bool operator==(const LinearGradientSpec&) const = default;
};

// The colour scheme of the whole application. An immutable value: the application model swaps
// the current theme for another when the user picks one. Only the name is ever stored.
struct Theme final {
    std::string name;
    bool isDark = true;
    Color background;
    Color foreground;
    Color accent;
    std::array<Color, 8> ansiNormal; // terminal colours 0-7
    std::array<Color, 8> ansiBright; // terminal colours 8-15

    const std::string& id() const { return name; }
    bool operator==(const Theme&) const = default;

    // The stored palettes, unlifted.
#define KELVRA_DECLARE_THEME(property, ...) static const Theme& property();
    KELVRA_BUILT_IN_THEMES(KELVRA_DECLARE_THEME)
#undef KELVRA_DECLARE_THEME

    // The 29 built-in themes in table order, dark ones lifted for legibility.
    static const std::vector<Theme>& bundled();
    // The built-in theme of that exact name, else the first one ("Dark", lifted).
    static const Theme& named(const std::string& name);
    // The xterm 256-colour table for indexes 16 and up (below 16 counts as 16, above 255 as 255).
    static Color xterm256Color(long long index);

    LinearGradientSpec rimStroke(double strength) const;
    LinearGradientSpec backdrop() const;
    LinearGradientSpec accentGradient() const;
    Color gitGraphRef() const;
    Color gitAdded() const;
    Color gitDeleted() const;
    Color gitRenamed() const;
    Color gitModified() const;
    Color gitUntracked() const;
    // The nine colours of a 3x3 mesh backdrop, row by row from the top left.
    std::array<Color, 9> meshColors(double intensity, const Color* on = nullptr) const;
};

} // namespace kelvra
