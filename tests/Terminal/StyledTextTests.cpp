#include "Terminal/StyledText.h"

#include <nlohmann/json.hpp>
#include "Terminal/StyledTextFormat.h"

#include <gtest/gtest.h>

using namespace kelvra;

namespace {

TextStyle withSGR(std::vector<std::int64_t> params, TextStyle start = TextStyle::plain()) {
    start.applySGR(params);
    return start;
}

TextStyle styled(auto&& change) {
    TextStyle style;
    change(style);
    return style;
}

struct SgrCase {
    const char* name;
    std::vector<std::int64_t> params;
    TextStyle start;
    TextStyle expected;
};

class ApplySGR : public ::testing::TestWithParam<SgrCase> {};

const TextStyle kBusy = styled([](TextStyle& s) {
    s.foreground = TermColor::ansi(1);
    s.background = TermColor::rgb(1, 2, 3);
    s.bold = s.dim = s.italic = s.underline = s.strikethrough = s.inverse = true;
});

} // namespace

TEST_P(ApplySGR, Table) {
    EXPECT_EQ(withSGR(GetParam().params, GetParam().start), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ApplySGR,
    ::testing::Values(
        SgrCase{"EmptyResets", {}, kBusy, TextStyle::plain()},
        SgrCase{"ZeroResets", {0}, kBusy, TextStyle::plain()},
        SgrCase{"EveryFlagOn", {1, 2, 3, 4, 7, 9}, {}, styled([](TextStyle& s) {
                    s.bold = s.dim = s.italic = s.underline = s.inverse = s.strikethrough = true;
                })},
        SgrCase{"EveryFlagOff", {22, 23, 24, 27, 29, 39, 49}, kBusy, TextStyle::plain()},
        SgrCase{"BoldThen22ClearsBoth", {1, 22}, {}, {}},
        SgrCase{"DimThen21ClearsBoth", {2, 21}, {}, {}},
        SgrCase{"LaterColourWins", {31, 1, 91}, {}, styled([](TextStyle& s) {
                    s.foreground = TermColor::ansi(9);
                    s.bold = true;
                })},
        SgrCase{"NormalBackgrounds", {47}, {}, styled([](TextStyle& s) { s.background = TermColor::ansi(7); })},
        SgrCase{"BrightBackground", {100}, {}, styled([](TextStyle& s) { s.background = TermColor::ansi(8); })},
        SgrCase{"Palette256", {38, 5, 200, 4}, {}, styled([](TextStyle& s) {
                    s.foreground = TermColor::ansi(200);
                    s.underline = true;
                })},
        SgrCase{"PaletteUnchecked", {48, 5, 1000}, {}, styled([](TextStyle& s) { s.background = TermColor::ansi(1000); })},
        SgrCase{"RgbClamped", {38, 2, 300, -4, 128}, {}, styled([](TextStyle& s) { s.foreground = TermColor::rgb(255, 0, 128); })},
        SgrCase{"UnknownSelectorConsumesOnlyIntroducer", {48, 7, 1}, {}, styled([](TextStyle& s) {
                    s.inverse = true;
                    s.bold = true;
                })},
        SgrCase{"ShortRgbReadsAsCodes", {38, 2, 10, 20}, {}, styled([](TextStyle& s) { s.dim = true; })},
        SgrCase{"TrailingPaletteIgnored", {38, 5}, {}, {}},
        SgrCase{"UnknownCodesIgnored", {5, 6, 8, 25, 28, 53}, kBusy, kBusy}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TermColorResolve, PaletteAndDefaults) {
    const Theme& theme = Theme::named("Solarized Light");
    EXPECT_EQ(TermColor::ansi(3).resolve(theme, true), theme.ansiNormal[3]);
    EXPECT_EQ(TermColor::ansi(12).resolve(theme, false), theme.ansiBright[4]);
    EXPECT_EQ(TermColor::ansi(196).resolve(theme, true), Theme::xterm256Color(196));
    EXPECT_EQ(TermColor::standard().resolve(theme, true), theme.foreground);
    EXPECT_FALSE(TermColor::standard().resolve(theme, false));
    EXPECT_EQ(TermColor::rgb(255, 0, 0).resolve(theme, false), (Color{1, 0, 0, 1}));
    // Out-of-range palette indexes must not fail.
    EXPECT_TRUE(TermColor::ansi(-5).resolve(theme, true));
    EXPECT_TRUE(TermColor::ansi(1'000'000).resolve(theme, true));
}

TEST(TextStyleDrawing, InverseSwapsOntoThemeColours) {
    const Theme& theme = Theme::named("Light");
    TextStyle style;
    style.inverse = true;
    EXPECT_EQ(style.resolvedBackground(theme), theme.foreground);

    const QTextCharFormat format = StyledTextFormat::attributed({"x", style}, theme, 12, true);
    EXPECT_EQ(format.foreground().color(), theme.background.toQColor());
    EXPECT_EQ(format.background().color(), theme.foreground.toQColor());
}

TEST(TextStyleDrawing, DimRgbIsDrawnAtReducedOpacity) {
    TextStyle style;
    style.dim = true;
    style.bold = true;
    style.underline = true;
    style.foreground = TermColor::rgb(255, 0, 0);
    const QTextCharFormat format = StyledTextFormat::attributed({"x", style}, Theme::named("Dark"), 12, false);
    EXPECT_EQ(format.foreground().color(), (Color{1, 0, 0, 0.6}).toQColor());
    EXPECT_EQ(format.background().style(), Qt::NoBrush);
    EXPECT_TRUE(format.font().bold());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_FALSE(format.fontStrikeOut());
}

TEST(StyledTextJson, OneKeyPerEnumCase) {
    EXPECT_EQ(toJson(TermColor::standard()), Json::parse(R"({"standard":{}})"));
    EXPECT_EQ(toJson(TermColor::ansi(9)), Json::parse(R"({"ansi":{"_0":9}})"));
    EXPECT_EQ(toJson(TermColor::rgb(1, 2, 3)), Json::parse(R"({"rgb":{"_0":1,"_1":2,"_2":3}})"));
    EXPECT_EQ(termColorFromJson(Json::parse(R"({"ansi":{"_0":4},"extra":true})")), TermColor::ansi(4));
    for (const char* bad : {R"({})", R"({"ansi":{"_0":1},"rgb":{"_0":1,"_1":2,"_2":3}})"}) {
        try {
            termColorFromJson(Json::parse(bad));
            FAIL() << bad;
        } catch (const DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(termColorFromJson(Json::parse(R"({"rgb":{"_0":1,"_1":2,"_2":256}})")), DecodeError);
}

TEST(StyledTextJson, LineRoundTripKeepsRunsButNotIdentity) {
    TextStyle style;
    style.applySGR(std::vector<std::int64_t>{1, 38, 2, 10, 20, 30, 48, 5, 17, 3});
    StyledLine line({{"ab", style}, {"", {}}, {"c/\"", {}}});
    const Json json = toJson(line);
    EXPECT_EQ(json.size(), 1u);
    const Json& styleJson = json["runs"][0]["style"];
    EXPECT_EQ(styleJson.size(), 8u);

    const StyledLine back = styledLineFromJson(Json::parse(encodeStoreJson(json)));
    EXPECT_EQ(back.runs, line.runs);
    EXPECT_NE(back.id, line.id);
    EXPECT_NE(back, line);
    EXPECT_EQ(back.plainText(), "abc/\"");

    Json missingFlag = json;
    missingFlag["runs"][0]["style"].erase("inverse");
    EXPECT_THROW(styledLineFromJson(missingFlag), DecodeError);
}

TEST(StyledLine, PlainTextAndEmptiness) {
    EXPECT_TRUE(StyledLine().isEmpty());
    EXPECT_TRUE(StyledLine({{"", {}}, {"", {}}}).isEmpty());
    EXPECT_FALSE(StyledLine({{"", {}}, {" ", {}}}).isEmpty());
}

namespace {

// One SGR sequence given as its ";"-separated pieces, each either a plain number or a ":" group.
struct SgrGroupCase {
    const char* name;
    std::vector<std::vector<std::int64_t>> pieces; // a piece of one value is plain; more is a group
    TextStyle start;
    TextStyle expected;
};

class ApplySGRGroups : public ::testing::TestWithParam<SgrGroupCase> {};

} // namespace

TEST_P(ApplySGRGroups, Table) {
    std::vector<std::int64_t> params;
    std::vector<std::uint8_t> counts;
    std::vector<std::int64_t> values;
    for (const auto& piece : GetParam().pieces) {
        const bool group = piece.size() > 1;
        params.push_back(group ? 0 : piece[0]);
        counts.push_back(group ? std::uint8_t(piece.size()) : 0);
        if (group)
            values.insert(values.end(), piece.begin(), piece.end());
    }
    TextStyle style = GetParam().start;
    style.applySGR(params, CsiSubParameters{counts, values});
    EXPECT_EQ(style, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ColonForms, ApplySGRGroups,
    ::testing::Values(
        SgrGroupCase{"TruecolorWithoutColourSpace", {{38, 2, 255, 0, 128}}, {},
                     styled([](TextStyle& s) { s.foreground = TermColor::rgb(255, 0, 128); })},
        SgrGroupCase{"TruecolorWithColourSpace", {{48, 2, 0, 1, 2, 300}}, {},
                     styled([](TextStyle& s) { s.background = TermColor::rgb(1, 2, 255); })},
        SgrGroupCase{"PaletteGroup", {{38, 5, 196}}, {}, styled([](TextStyle& s) { s.foreground = TermColor::ansi(196); })},
        SgrGroupCase{"CurlyUnderline", {{4, 3}}, {}, styled([](TextStyle& s) { s.underline = true; })},
        SgrGroupCase{"UnderlineOff", {{4, 0}}, kBusy, styled([](TextStyle& s) {
                         s = kBusy;
                         s.underline = false;
                     })},
        SgrGroupCase{"UnderlineColourKeepsStyle", {{58, 2, 0, 255, 0, 0}}, kBusy, kBusy},
        SgrGroupCase{"UnknownGroupKeepsStyle", {{99, 1}}, kBusy, kBusy},
        SgrGroupCase{"ShortGroupKeepsStyle", {{38, 2, 1}}, kBusy, kBusy},
        SgrGroupCase{"GroupNeverFeedsPlainForm", {{38}, {5, 1}, {1}}, {}, styled([](TextStyle& s) { s.bold = true; })},
        SgrGroupCase{"GroupsBesidePlainCodes", {{1}, {38, 2, 10, 20, 30}, {4}}, {}, styled([](TextStyle& s) {
                         s.bold = s.underline = true;
                         s.foreground = TermColor::rgb(10, 20, 30);
                     })}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ApplySGR, SemicolonUnderlineColourIsConsumedWhole) {
    // 58;2;255;0;0 must not read its 2 as dim and its 0 as a reset.
    TextStyle style = kBusy;
    const std::vector<std::int64_t> rgb{58, 2, 255, 0, 0};
    style.applySGR(rgb);
    EXPECT_EQ(style, kBusy);
    const std::vector<std::int64_t> palette{58, 5, 0, 1};
    style = TextStyle::plain();
    style.applySGR(palette);
    EXPECT_EQ(style, styled([](TextStyle& s) { s.bold = true; }));
}
