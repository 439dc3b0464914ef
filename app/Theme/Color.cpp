#include "Theme/Color.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

struct Lab {
    double l, a, b;
};

Lab toOklab(const Color& c) {
    const double r = toLinear(c.red), g = toLinear(c.green), b = toLinear(c.blue);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Color fromOklab(const Lab& lab, double opacity) {
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    return {fromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            fromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            fromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s), opacity};
}

} // namespace

Color Color::fromRgba(std::uint32_t rgba) {
    return {((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
            (rgba & 0xFF) / 255.0};
}

Color Color::fromRgb(std::uint32_t rgb) {
    return fromRgba(rgb << 8 | 0xFF);
}

Color Color::mixed(const Color& other, double fraction) const {
    if (fraction <= 0)
        return *this;
    if (fraction >= 1)
        return other;
    const Lab a = toOklab(*this), b = toOklab(other);
    const Lab mix{a.l + (b.l - a.l) * fraction, a.a + (b.a - a.a) * fraction, a.b + (b.b - a.b) * fraction};
    return fromOklab(mix, opacity + (other.opacity - opacity) * fraction);
}

Color Color::luminanceContrastingText() const {
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    return luminance > 0.66 ? Color{0, 0, 0, 0.85} : Color{1, 1, 1, 1};
}

QColor Color::toQColor() const {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

} // namespace kelvra
