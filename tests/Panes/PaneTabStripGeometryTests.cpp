#include <gtest/gtest.h>

#include "Panes/PaneTabDragGesture.h"
#include "Panes/PaneTabStripGeometry.h"

namespace kelvra {
namespace {

struct StripWidthCase {
    std::string name;
    double stripWidth;
    int count;
    double tabWidth;
    double rowWidth;
};

class StripWidths : public testing::TestWithParam<StripWidthCase> {};

TEST_P(StripWidths, ShareTheRowBetweenTheLimits) {
    const StripWidthCase& row = GetParam();
    EXPECT_DOUBLE_EQ(PaneTabStripGeometry::tabWidth(row.stripWidth, row.count), row.tabWidth);
    EXPECT_DOUBLE_EQ(PaneTabStripGeometry::rowWidth(row.stripWidth, row.count), row.rowWidth);
}

INSTANTIATE_TEST_SUITE_P(Rows, StripWidths,
                         testing::Values(StripWidthCase{"ThreeTabsShare600", 600, 3, 188, 564},
                                         StripWidthCase{"TenTabsKeepTheMinimumAndScroll", 600, 10, 88, 564},
                                         StripWidthCase{"OneTabAtTheCap", 2000, 1, 220, 220},
                                         StripWidthCase{"NotMeasuredYet", 0, 3, 220, 88},
                                         StripWidthCase{"NoTabsIsOneTabWide", 600, 0, 220, 220},
                                         StripWidthCase{"NarrowerThanTheButton", 30, 2, 220, 88}),
                         [](const testing::TestParamInfo<StripWidthCase>& row) { return row.param.name; });

struct FadeCase {
    std::string name;
    double offset;
    double container;
    double content;
    PaneTabEdgeFades fades;
};

class EdgeFades : public testing::TestWithParam<FadeCase> {};

TEST_P(EdgeFades, FadeOnlyWhereTabsAreOutOfView) {
    const FadeCase& row = GetParam();
    EXPECT_EQ(PaneTabEdgeFades::compute(row.offset, row.container, row.content), row.fades);
}

INSTANTIATE_TEST_SUITE_P(Rows, EdgeFades,
                         testing::Values(FadeCase{"AtTheStart", 0, 564, 880, {false, true}},
                                         FadeCase{"WithinAPointOfTheStart", 1, 564, 880, {false, true}},
                                         FadeCase{"InTheMiddle", 100, 564, 880, {true, true}},
                                         FadeCase{"AtTheEnd", 316, 564, 880, {true, false}},
                                         FadeCase{"WithinAPointOfTheEnd", 315, 564, 880, {true, false}},
                                         FadeCase{"ContentNarrowerThanTheRow", 0, 564, 300, {false, false}}),
                         [](const testing::TestParamInfo<FadeCase>& row) { return row.param.name; });

TEST(PaneTabDragGestureTest, APressThatMovesUnderFivePointsStaysAClick) {
    PaneTabDragGesture gesture;
    const Uuid id = Uuid::random();
    gesture.press(id, 1, {150, 19});
    EXPECT_FALSE(gesture.move({153, 22}, 100, 5)) << "4.2 points from the press";
    EXPECT_FALSE(gesture.reorder());
    EXPECT_EQ(gesture.release({153, 22}, 100, 5), std::nullopt);
    EXPECT_FALSE(gesture.isPressed());
}

TEST(PaneTabDragGestureTest, ADragFollowsTheHorizontalTranslationFromThePress) {
    PaneTabDragGesture gesture;
    const Uuid id = Uuid::random();
    gesture.press(id, 1, {150, 19});
    EXPECT_TRUE(gesture.move({150, 25}, 100, 5)) << "six points down starts the drag";
    EXPECT_EQ(gesture.reorder(), (PaneTabReorder{id, 1, 0, 100, 5}));
    EXPECT_TRUE(gesture.move({302, 25}, 100, 5));
    EXPECT_EQ(gesture.reorder()->destination(), 3);
    // Once dragging, coming back near the press keeps the drag.
    EXPECT_TRUE(gesture.move({152, 19}, 100, 5));
    ASSERT_TRUE(gesture.reorder());
    const auto finished = gesture.release({200, 19}, 100, 5);
    EXPECT_EQ(finished, (PaneTabReorder{id, 1, 50, 100, 5}));
    EXPECT_FALSE(gesture.reorder());
}

TEST(PaneTabDragGestureTest, ACancelledDragEndsWithoutAResult) {
    PaneTabDragGesture gesture;
    gesture.press(Uuid::random(), 0, {10, 10});
    gesture.move({200, 10}, 100, 3);
    gesture.cancel();
    EXPECT_FALSE(gesture.reorder());
    EXPECT_EQ(gesture.release({300, 10}, 100, 3), std::nullopt);
}

} // namespace
} // namespace kelvra
