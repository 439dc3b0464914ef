#include "Theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

Theme makeTheme(const char* name, bool isDark, std::uint32_t background, std::uint32_t foreground,
                std::uint32_t accent, std::array<std::uint32_t, 8> normal, std::array<std::uint32_t, 8> bright) {
    Theme theme{name, isDark, Color::fromRgb(background), Color::fromRgb(foreground), Color::fromRgb(accent), {}, {}};
    for (std::size_t i = 0; i < 8; ++i) {
        theme.ansiNormal[i] = Color::fromRgb(normal[i]);
        theme.ansiBright[i] = Color::fromRgb(bright[i]);
    }
    return theme;
}

struct Hsb {
    double hue, saturation, brightness;
};

Hsb toHsb(const Color& c) {
    const double maxC = std::max({c.red, c.green, c.blue});
    const double minC = std::min({c.red, c.green, c.blue});
    const double delta = maxC - minC;
    double hue = 0;
    if (delta > 0) {
        if (maxC == c.red)
            hue = std::fmod((c.green - c.blue) / delta, 6.0);
        else if (maxC == c.green)
            hue = (c.blue - c.red) / delta + 2;
        else
            hue = (c.red - c.green) / delta + 4;
        hue /= 6;
        if (hue < 0)
            hue += 1;
    }
    return {hue, maxC > 0 ? delta / maxC : 0, maxC};
}

Color fromHsb(const Hsb& hsb, double opacity) {
    const double v = hsb.brightness, s = hsb.saturation;
    const double h = hsb.hue * 6;
    const int sector = int(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: return {v, t, p, opacity};
    case 1: return {q, v, p, opacity};
    case 2: return {p, v, t, opacity};
    case 3: return {p, q, v, opacity};
    case 4: return {t, p, v, opacity};
    default: return {v, p, q, opacity};
    }
}

Color lifted(const Color& c, double saturationFactor, double brightnessLift) {
    Hsb hsb = toHsb(c);
    hsb.saturation *= saturationFactor;
    hsb.brightness += (1 - hsb.brightness) * brightnessLift;
    return fromHsb(hsb, c.opacity);
}

// Dark palettes are lifted a little so that pure blacks and deep colours stay legible on the
// glass surfaces of the window.
Theme liftedTheme(const Theme& theme) {
    Theme out = theme;
    out.background = lifted(theme.background, 0.984, 0.08);
    auto liftText = [](const Color& c) { return lifted(c, 0.944, 0.28); };
    out.foreground = liftText(theme.foreground);
    out.accent = liftText(theme.accent);
    for (std::size_t i = 0; i < 8; ++i) {
        out.ansiNormal[i] = liftText(theme.ansiNormal[i]);
        out.ansiBright[i] = liftText(theme.ansiBright[i]);
    }
    return out;
}

Color byDarkness(bool isDark, std::uint32_t dark, std::uint32_t light) {
    return Color::fromRgb(isDark ? dark : light);
}

const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

} // namespace

#define KELVRA_DEFINE_THEME(property, name, isDark, background, foreground, accent, normal, bright)                \
    const Theme& Theme::property() {                                                                           \
        static const Theme theme = makeTheme(name, isDark, background, foreground, accent,                     \
                                             std::array<std::uint32_t, 8>{KELVRA_UNPAREN normal},              \
                                             std::array<std::uint32_t, 8>{KELVRA_UNPAREN bright});             \
        return theme;                                                                                          \
    }
#define KELVRA_UNPAREN(...) __VA_ARGS__
KELVRA_BUILT_IN_THEMES(KELVRA_DEFINE_THEME)
#undef KELVRA_DEFINE_THEME

const std::vector<Theme>& Theme::bundled() {
    static const std::vector<Theme> themes = [] {
        std::vector<Theme> list;
#define KELVRA_LIST_THEME(property, ...) list.push_back(property().isDark ? liftedTheme(property()) : property());
        KELVRA_BUILT_IN_THEMES(KELVRA_LIST_THEME)
#undef KELVRA_LIST_THEME
        return list;
    }();
    return themes;
}

const Theme& Theme::named(const std::string& name) {
    const auto& themes = bundled();
    for (const Theme& theme : themes)
        if (theme.name == name)
            return theme;
    return themes.front();
}

Color Theme::xterm256Color(long long index) {
    index = std::min<long long>(index, 255);
    if (index >= 232) {
        const double level = (8 + 10 * double(index - 232)) / 255.0;
        return Color::grey(level);
    }
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    const long long j = std::max<long long>(index, 16) - 16;
    return {levels[j / 36] / 255.0, levels[(j / 6) % 6] / 255.0, levels[j % 6] / 255.0, 1};
}

LinearGradientSpec Theme::rimStroke(double strength) const {
    const Color base = isDark ? kWhite : kBlack;
    return {{base.withOpacity(0.18 * strength), base.withOpacity(0.05 * strength)}};
}

LinearGradientSpec Theme::backdrop() const {
    return {{isDark ? background.mixed(kWhite, 0.035) : background.mixed(kBlack, 0.015), background,
             background.mixed(accent, isDark ? 0.02 : 0.01)}};
}

LinearGradientSpec Theme::accentGradient() const {
    return {{accent.mixed(kWhite, 0.12), accent.mixed(kBlack, 0.12)}};
}

Color Theme::gitGraphRef() const { return byDarkness(isDark, 0x3794FF, 0x007ACC); }
Color Theme::gitAdded() const { return byDarkness(isDark, 0x81B88B, 0x587C0C); }
Color Theme::gitDeleted() const { return byDarkness(isDark, 0xC74E39, 0xAD0707); }
Color Theme::gitRenamed() const { return byDarkness(isDark, 0x73C991, 0x007ACC); }
Color Theme::gitModified() const { return byDarkness(isDark, 0xE2C08D, 0x895503); }
Color Theme::gitUntracked() const { return byDarkness(isDark, 0x73C991, 0x007100); }

std::array<Color, 9> Theme::meshColors(double intensity, const Color* on) const {
    const Color base = on ? *on : background;
    const double k = isDark ? 1.0 : 0.45;
    auto tint = [&](const Color& c, double weight) { return c.mixed(base, 1 - weight * intensity * k); };
    const Color t30 = tint(accent, 0.30), t16 = tint(accent, 0.16), t07 = tint(accent, 0.07);
    const Color t12 = tint(ansiNormal[5], 0.12);
    return {base, t07, base, t16, t30, t07, base, base, t12};
}

} // namespace kelvra
