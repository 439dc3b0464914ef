#include "Theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvra;

namespace {

int byte(double channel) {
    return int(std::lround(channel * 255));
}

std::uint32_t hexOf(const Color& c) {
    return std::uint32_t(byte(c.red)) << 16 | std::uint32_t(byte(c.green)) << 8 | std::uint32_t(byte(c.blue));
}

} // namespace

TEST(Theme, BundledListInTableOrder) {
    const auto& themes = Theme::bundled();
    const std::vector<std::string> expected = {
        "Dark", "Light", "Dracula", "Solarized Dark", "Tokyo Night", "Catppuccin Mocha", "Rosé Pine", "Kanagawa", "Nord",
        "Gruvbox Dark", "Horizon Dark", "Synthwave '84", "Night Owl", "Everforest", "GitHub Dark", "GitHub Light",
        "Monokai Pro Spectrum", "Ayu Mirage", "Challenger Deep", "Oceanic Next", "Aurora Veil", "Ember Noir",
        "Sakura Bloom", "T3 Chat", "One Dark Pro", "Vesper", "Catppuccin Latte", "Solarized Light", "Rosé Pine Dawn"};
    ASSERT_EQ(themes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(themes[i].name, expected[i]) << i;
    EXPECT_EQ(themes[6].name, "Ros\xC3\xA9 Pine"); // precomposed é
}

TEST(Theme, DarkThemesAreLiftedLightOnesAreNot) {
    const Theme& dark = Theme::named("Dark");
    EXPECT_NEAR(dark.background.red, 0.08, 1e-9);
    EXPECT_EQ(dark.background.red, dark.background.blue);
    EXPECT_EQ(hexOf(Theme::dark().background), 0x000000u);
    EXPECT_EQ(hexOf(dark.accent), 0x26B5E3u);
    EXPECT_EQ(hexOf(dark.ansiNormal[0]), 0x8D8D8Du);
    EXPECT_EQ(hexOf(dark.foreground), 0xFFFFFFu);
    EXPECT_EQ(hexOf(Theme::named("Dracula").ansiNormal[0]), 0x474747u);
    EXPECT_EQ(hexOf(Theme::named("Dracula").background), 0x343746u);
    EXPECT_EQ(Theme::named("Solarized Light"), Theme::solarizedLight());
}

TEST(Theme, LookupFallsBackToFirstEntry) {
    for (const char* name : {"dark", "", "No Such Theme"})
        EXPECT_EQ(&Theme::named(name), &Theme::bundled().front()) << name;
    // An exact name finds its own bundled entry (Nord is ninth in the table).
    EXPECT_EQ(&Theme::named("Nord"), &Theme::bundled()[8]);
    EXPECT_EQ(Theme::named("Nord").name, "Nord");
    const Theme& everforest = Theme::named("Everforest");
    EXPECT_EQ(everforest.ansiNormal, everforest.ansiBright);
}

TEST(Theme, Xterm256MatchesTheFormulaForEveryIndex) {
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    for (int index = 16; index < 256; ++index) {
        std::uint32_t expected;
        if (index >= 232) {
            const std::uint32_t g = std::uint32_t(8 + 10 * (index - 232));
            expected = g << 16 | g << 8 | g;
        } else {
            const int c = index - 16;
            expected = std::uint32_t(levels[c / 36]) << 16 | std::uint32_t(levels[(c / 6) % 6]) << 8 |
                       std::uint32_t(levels[c % 6]);
        }
        EXPECT_EQ(hexOf(Theme::xterm256Color(index)), expected) << index;
        EXPECT_EQ(Theme::xterm256Color(index).opacity, 1.0);
    }
    for (long long below : {15LL, 0LL, -1LL, -1000LL})
        EXPECT_EQ(hexOf(Theme::xterm256Color(below)), 0u) << below;
    EXPECT_EQ(hexOf(Theme::xterm256Color(21)), 0x0000FFu);
    EXPECT_EQ(hexOf(Theme::xterm256Color(196)), 0xFF0000u);
    EXPECT_EQ(hexOf(Theme::xterm256Color(244)), 0x808080u);
    EXPECT_NO_THROW(Theme::xterm256Color(1LL << 40));
}

TEST(Color, PackedValuesAndContrastingText) {
    EXPECT_EQ(Color::fromRgba(0), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Color::fromRgba(0xFFFFFFFF), (Color{1, 1, 1, 1}));
    EXPECT_NEAR(Color::fromRgba(0x19AAD880).opacity, 128 / 255.0, 1e-12);
    const Color black85{0, 0, 0, 0.85}, white{1, 1, 1, 1};
    EXPECT_EQ(Color::fromRgb(0xFFFFFF).luminanceContrastingText(), black85);
    EXPECT_EQ(Color::fromRgb(0xFFFF00).luminanceContrastingText(), black85);
    EXPECT_EQ(Color::fromRgb(0x000000).luminanceContrastingText(), white);
    EXPECT_EQ(Color::fromRgb(0xFF0000).luminanceContrastingText(), white);
    EXPECT_EQ(Color::fromRgb(0x808080).luminanceContrastingText(), white);
}

TEST(Theme, DerivedGradientsAndMesh) {
    const Theme& nord = Theme::named("Nord");
    const auto mesh = nord.meshColors(0);
    for (const Color& c : mesh)
        EXPECT_EQ(c, nord.background);
    const Color base = Color::fromRgb(0x123456);
    const auto tinted = nord.meshColors(1, &base);
    for (std::size_t i : {0u, 2u, 6u, 7u})
        EXPECT_EQ(tinted[i], base);
    EXPECT_NE(tinted[4], base); // the centre carries the strongest accent tint

    for (const Color& stop : nord.rimStroke(0).stops)
        EXPECT_EQ(stop.opacity, 0.0);
    EXPECT_EQ(Theme::named("Light").rimStroke(1).stops[0], (Color{0, 0, 0, 0.18}));
    EXPECT_EQ(nord.backdrop().stops.size(), 3u);
    EXPECT_EQ(nord.backdrop().stops[1], nord.background);
    EXPECT_EQ(hexOf(nord.gitAdded()), 0x81B88Bu);
    EXPECT_EQ(hexOf(Theme::named("Light").gitDeleted()), 0xAD0707u);
}

TEST(Color, PerceptualMixEndpoints) {
    const Color a = Color::fromRgb(0x336699), b = Color::fromRgb(0xFFCC00);
    EXPECT_EQ(a.mixed(b, 0), a);
    EXPECT_EQ(a.mixed(b, 1), b);
    const Color mid = a.mixed(b, 0.5);
    EXPECT_GT(mid.red, a.red);
    EXPECT_LT(mid.red, b.red);
    // Mixing a colour with itself gives the same colour back (round trip through OKLab).
    const Color self = a.mixed(a, 0.5);
    EXPECT_NEAR(self.red, a.red, 1e-6);
    EXPECT_NEAR(self.blue, a.blue, 1e-6);
}
