#include "Presets/PresetLaunchPlan.h"
#include "Presets/PresetPaneType.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct GridRow {
    const char* name;
    int panes;
    GridDims dims;
};

class GridDimsTest : public ::testing::TestWithParam<GridRow> {};

TEST_P(GridDimsTest, GivesTheGridOfThePaneCount) {
    EXPECT_EQ(PresetLaunchPlan::gridDims(GetParam().panes), GetParam().dims);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GridDimsTest,
    ::testing::Values(GridRow{"Negative", -3, {1, 1}}, GridRow{"Zero", 0, {1, 1}}, GridRow{"One", 1, {1, 1}},
                      GridRow{"Two", 2, {2, 1}}, GridRow{"Three", 3, {3, 1}}, GridRow{"Four", 4, {2, 2}},
                      GridRow{"Five", 5, {3, 2}}, GridRow{"Seven", 7, {4, 2}}, GridRow{"Nine", 9, {5, 2}},
                      GridRow{"Ten", 10, {5, 2}}, GridRow{"ElevenIsTallNotWide", 11, {3, 4}},
                      GridRow{"Twelve", 12, {3, 4}}, GridRow{"Thirteen", 13, {4, 4}},
                      GridRow{"Sixteen", 16, {4, 4}}, GridRow{"Seventeen", 17, {5, 4}},
                      GridRow{"Twenty", 20, {5, 4}}, GridRow{"Thirty", 30, {6, 5}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PresetPaneTypeTest, RawValuesRoundTripAndRejectOtherSpellings) {
    for (PresetPaneType type : allPresetPaneTypes)
        EXPECT_EQ(presetPaneTypeFromRaw(rawValue(type)), type);
    EXPECT_EQ(presetPaneTypeFromRaw("opencode"), PresetPaneType::openCode);
    EXPECT_FALSE(presetPaneTypeFromRaw("openCode"));
    EXPECT_FALSE(presetPaneTypeFromRaw("gemini"));
}

TEST(PresetPaneTypeTest, BrandColoursAreOpaque) {
    EXPECT_EQ(accentColor(PresetPaneType::codex), Color::fromRgb(0x10A37F));
    EXPECT_EQ(accentColor(PresetPaneType::browser), Color::fromRgb(0x19AAD8));
    for (PresetPaneType type : allPresetPaneTypes)
        EXPECT_EQ(accentColor(type).opacity, 1.0);
}

} // namespace
} // namespace kelvra
