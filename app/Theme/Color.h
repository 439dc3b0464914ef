#pragma once

#include <cstdint>

class QColor;

namespace kelvra {

// An sRGB colour: red, green, blue and opacity, each from 0 to 1.
struct Color final {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // From a packed 0xRRGGBBAA value.
    static Color fromRgba(std::uint32_t rgba);
    // From a packed 0xRRGGBB value, opaque.
    static Color fromRgb(std::uint32_t rgb);
    static Color grey(double level) { return {level, level, level, 1}; }
    static Color white() { return grey(1); }
    static Color black() { return grey(0); }

    Color withOpacity(double value) const { return {red, green, blue, value}; }

    // This colour mixed toward `other` in OKLab (a perceptually uniform space): fraction 0 gives
    // this colour, 1 gives `other`. Opacity mixes linearly.
    Color mixed(const Color& other, double fraction) const;

    // Black at 0.85 for light fills, white for dark ones (weighted luminance above 0.66).
    Color luminanceContrastingText() const;

    QColor toQColor() const;

    bool operator==(const Color&) const = default;
};

} // namespace kelvra
