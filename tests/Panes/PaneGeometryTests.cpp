#include <gtest/gtest.h>

#include <map>

#include "Panes/PaneNode.h"
#include "TreeNotation.h"

namespace kelvra {
namespace {

using test::branchAt;
using test::describe;
using test::letterId;
using test::tree;

struct FramesCase {
    std::string name;
    std::string tree;
    PaneRect rect;
    std::map<char, PaneRect> frames;
};

class LeafFrames : public testing::TestWithParam<FramesCase> {};

TEST_P(LeafFrames, PlaceEveryPane) {
    const FramesCase& row = GetParam();
    const auto frames = tree(row.tree).leafFrames(row.rect);
    ASSERT_EQ(frames.size(), row.frames.size());
    for (const auto& [letter, expected] : row.frames) {
        ASSERT_TRUE(frames.contains(letterId(letter))) << letter;
        const PaneRect& actual = frames.at(letterId(letter));
        EXPECT_DOUBLE_EQ(actual.x, expected.x) << letter;
        EXPECT_DOUBLE_EQ(actual.y, expected.y) << letter;
        EXPECT_DOUBLE_EQ(actual.width, expected.width) << letter;
        EXPECT_DOUBLE_EQ(actual.height, expected.height) << letter;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeafFrames,
    testing::Values(
        FramesCase{"TwoEqualPanesShareAroundOneGap",
                   "h(A, B)",
                   {0, 0, 802, 600},
                   {{'A', {0, 0, 400, 600}}, {'B', {402, 0, 400, 600}}}},
        FramesCase{"WeightsSplitTheSpace",
                   "h(A 1, B 2, C 1)",
                   {0, 0, 404, 100},
                   {{'A', {0, 0, 100, 100}}, {'B', {102, 0, 200, 100}}, {'C', {304, 0, 100, 100}}}},
        FramesCase{"NestedStackKeepsOffsets",
                   "v(A, h(B, C))",
                   {10, 20, 100, 202},
                   {{'A', {10, 20, 100, 100}}, {'B', {10, 122, 49, 100}}, {'C', {61, 122, 49, 100}}}},
        FramesCase{"ZeroWeightSumGivesZeroExtents",
                   "h(A 0, B 0)",
                   {0, 0, 100, 50},
                   {{'A', {0, 0, 0, 50}}, {'B', {2, 0, 0, 50}}}},
        FramesCase{"TooSmallForGapsGivesZeroExtents",
                   "h(A, B, C)",
                   {0, 0, 3, 10},
                   {{'A', {0, 0, 0, 10}}, {'B', {2, 0, 0, 10}}, {'C', {4, 0, 0, 10}}}},
        FramesCase{"LoneLeafKeepsWholeRectAndOrigin", "A", {15, 25, 300, 200}, {{'A', {15, 25, 300, 200}}}}),
    [](const testing::TestParamInfo<FramesCase>& row) { return row.param.name; });

struct ResizeCase {
    std::string name;
    std::string tree;
    std::vector<int> branchPath; // from the root; the branch whose divider is dragged
    int divider;
    double delta;
    double length;
    bool aligned;
    std::string after;
};

class DividerDrag : public testing::TestWithParam<ResizeCase> {};

TEST_P(DividerDrag, MovesWeightOrRefuses) {
    const ResizeCase& row = GetParam();
    const PaneNode before = tree(row.tree);
    const Uuid branchId = test::nodeAt(before, row.branchPath).id();
    const PaneNode after = row.aligned ? before.resizingAligned(branchId, row.divider, row.delta, row.length)
                                       : before.resizing(branchId, row.divider, row.delta, row.length);
    EXPECT_EQ(describe(after), row.after);
    // A divider drag never changes the arrangement nor the ids the views are keyed by.
    EXPECT_EQ(after.layoutSignature(), before.layoutSignature());
    EXPECT_EQ(after.id(), before.id());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DividerDrag,
    testing::Values(
        ResizeCase{"MovesWeightBetweenNeighbours", "h(A, B)", {}, 0, 100, 1000, false, "h(A 1.2, B 0.8)"},
        ResizeCase{"BelowFloorIsRefusedNotClamped", "h(A, B)", {}, 0, 900, 1000, false, "h(A 1, B 1)"},
        ResizeCase{"LandingExactlyOnFloorIsAccepted", "h(A, B)", {}, 0, 450, 1000, false, "h(A 1.9, B 0.1)"},
        ResizeCase{
            "NegativeDragMovesTheOtherWay", "h(A 1, B 2, C 1)", {}, 1, -100, 400, false, "h(A 1, B 1, C 2)"},
        ResizeCase{"ZeroLengthChangesNothing", "h(A, B)", {}, 0, 100, 0, false, "h(A 1, B 1)"},
        ResizeCase{"NegativeDividerChangesNothing", "h(A, B)", {}, -1, 100, 1000, false, "h(A 1, B 1)"},
        ResizeCase{"LastChildIndexChangesNothing", "h(A, B)", {}, 1, 100, 1000, false, "h(A 1, B 1)"},
        ResizeCase{"NestedBranchIsFound",
                   "h(A 1, v(B, C) 1)",
                   {1},
                   0,
                   -250,
                   1000,
                   false,
                   "h(A 1, v(B 0.5, C 1.5) 1)"},
        ResizeCase{"AlignedMovesLinedUpSibling",
                   "h(v(A, B) 1, v(C, D) 1)",
                   {0},
                   0,
                   50,
                   500,
                   true,
                   "h(v(A 1.2, B 0.8) 1, v(C 1.2, D 0.8) 1)"},
        ResizeCase{"AlignedLeavesUnalignedSibling",
                   "h(v(A, B) 1, v(C 2, D 1) 1)",
                   {0},
                   0,
                   50,
                   500,
                   true,
                   "h(v(A 1.2, B 0.8) 1, v(C 2, D 1) 1)"},
        ResizeCase{"AlignedFindsSiblingDividerByFraction",
                   "h(v(A, B) 1, v(C 1, D 1, E 2) 1)",
                   {0},
                   0,
                   50,
                   500,
                   true,
                   "h(v(A 1.2, B 0.8) 1, v(C 1, D 1.4, E 1.6) 1)"},
        ResizeCase{"AlignedIsAllOrNothing",
                   "h(v(A, B) 1, v(C 1, D 0.5, E 0.5) 1)",
                   {0},
                   0,
                   150,
                   500,
                   true,
                   "h(v(A 1, B 1) 1, v(C 1, D 0.5, E 0.5) 1)"},
        ResizeCase{"AlignedOnRootIsPlainDrag", "h(A, B)", {}, 0, 100, 1000, true, "h(A 1.2, B 0.8)"},
        ResizeCase{"AlignedOnLeafIdChangesNothing", "h(A, B)", {0}, 0, 100, 1000, true, "h(A 1, B 1)"}),
    [](const testing::TestParamInfo<ResizeCase>& row) { return row.param.name; });

TEST(DividerDrag, AlignedSiblingsKeepTheirBranchIds) {
    const PaneNode before = tree("h(v(A, B) 1, v(C, D) 1)");
    const PaneNode after = before.resizingAligned(branchAt(before, {0}).id, 0, 50, 500);
    EXPECT_EQ(branchAt(after, {0}).id, branchAt(before, {0}).id);
    EXPECT_EQ(branchAt(after, {1}).id, branchAt(before, {1}).id);
}

struct LocalizeCase {
    std::string name;
    std::string tree;
    std::vector<int> branchPath;
    int divider;
    std::string after;
};

class LocalizeDivider : public testing::TestWithParam<LocalizeCase> {};

TEST_P(LocalizeDivider, TransposesAlignedFlanks) {
    const LocalizeCase& row = GetParam();
    const PaneNode before = tree(row.tree);
    EXPECT_EQ(describe(before.localizingDivider(test::nodeAt(before, row.branchPath).id(), row.divider)),
              row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalizeDivider,
    testing::Values(
        LocalizeCase{
            "TwoColumnsBecomeTwoRows", "h(v(A, B), v(C, D))", {}, 0, "v(h(A 1, C 1) 1, h(B 1, D 1) 1)"},
        LocalizeCase{"ProportionallyAlignedFlanks",
                     "h(v(A 1, B 3), v(C 2, D 6))",
                     {},
                     0,
                     "v(h(A 1, C 1) 1, h(B 1, D 1) 3)"},
        LocalizeCase{"RowWeightsFollowTheColumnSplit",
                     "h(v(A, B) 1, v(C, D) 3)",
                     {},
                     0,
                     "v(h(A 1, C 3) 1, h(B 1, D 3) 1)"},
        LocalizeCase{"UnalignedFlanksGiveNothing", "h(v(A 1, B 3), v(C 1, D 1))", {}, 0, "nothing"},
        LocalizeCase{"ThirdChildStaysBeside",
                     "h(v(A, B) 1, v(C, D) 1, E 1)",
                     {},
                     0,
                     "h(v(h(A 1, C 1) 1, h(B 1, D 1) 1) 2, E 1)"},
        LocalizeCase{"RowsFlattenIntoSameAxisParent",
                     "v(F 1, h(v(A, B), v(C, D)) 2)",
                     {1},
                     0,
                     "v(F 1, h(A 1, C 1) 1, h(B 1, D 1) 1)"},
        LocalizeCase{"SameAxisPartsAreSplicedIn",
                     "h(v(A, h(B, E)), v(C, D))",
                     {},
                     0,
                     "v(h(A 1, C 1) 1, h(B 0.5, E 0.5, D 1) 1)"},
        LocalizeCase{"LeafFlankGivesNothing", "h(A, v(C, D))", {}, 0, "nothing"},
        LocalizeCase{"DifferentCountsGiveNothing", "h(v(A, B), v(C, D, E))", {}, 0, "nothing"},
        LocalizeCase{"DividerOutOfRangeGivesNothing", "h(v(A, B), v(C, D))", {}, 1, "nothing"},
        LocalizeCase{"FlankOfSameAxisGivesNothing", "h(v(A, B), h(C, D))", {}, 0, "nothing"},
        LocalizeCase{"UnknownBranchGivesNothing", "A", {}, 0, "nothing"}),
    [](const testing::TestParamInfo<LocalizeCase>& row) { return row.param.name; });

TEST(LocalizeDivider, KeepsOuterIdsAndMakesNewInnerOnes) {
    const PaneNode before = tree("h(v(A, B) 1, v(C, D) 1, E 1)");
    const std::optional<PaneNode> after = before.localizingDivider(before.id(), 0);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->id(), before.id());
    const PaneBranch& crossing = branchAt(*after, {0});
    EXPECT_NE(crossing.id, branchAt(before, {0}).id);
    EXPECT_NE(crossing.id, branchAt(before, {1}).id);
    EXPECT_NE(branchAt(*after, {0, 0}).id, branchAt(*after, {0, 1}).id);
}

} // namespace
} // namespace kelvra
