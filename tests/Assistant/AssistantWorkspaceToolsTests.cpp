#include "Assistant/AssistantWorkspaceTools.h"
#include "Panes/PaneNode.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using Target = AssistantWorkspaceTools::SplitTarget;

// Panes A, B, C with fixed ids; frames are given per row, the order is always A, B, C.
const Uuid kA = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
const Uuid kB = *Uuid::parse("00000000-0000-0000-0000-00000000000B");
const Uuid kC = *Uuid::parse("00000000-0000-0000-0000-00000000000C");

struct TargetRow {
    const char* name;
    std::unordered_map<Uuid, PaneRect> frames;
    std::optional<Target> expected;
};

class LargestLeafTargetTest : public testing::TestWithParam<TargetRow> {};

TEST_P(LargestLeafTargetTest, PicksThePane) {
    EXPECT_EQ(AssistantWorkspaceTools::largestLeafTarget(GetParam().frames, {kA, kB, kC}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LargestLeafTargetTest,
    testing::Values(
        TargetRow{"NoFrames", {}, std::nullopt},
        TargetRow{"FramesOnlyOfPanesOutsideTheOrder", {{Uuid::random(), {0, 0, 800, 600}}}, std::nullopt},
        TargetRow{"LargestWins", {{kA, {0, 0, 400, 500}}, {kB, {0, 0, 800, 500}}, {kC, {0, 0, 300, 300}}}, Target{kB, true}},
        TargetRow{"TieGoesToTheEarlierPane", {{kA, {0, 0, 400, 500}}, {kB, {0, 0, 500, 400}}}, Target{kA, false}},
        TargetRow{"ALaterTieDoesNotReplace", {{kA, {0, 0, 100, 100}}, {kB, {0, 0, 600, 300}}, {kC, {0, 0, 300, 600}}},
                  Target{kB, true}},
        TargetRow{"ASquareSplitsSideBySide", {{kC, {0, 0, 800, 800}}}, Target{kC, true}},
        TargetRow{"ATallPaneSplitsDownward", {{kA, {0, 0, 799, 800}}}, Target{kA, false}},
        TargetRow{"PanesWithoutAFrameAreSkipped", {{kC, {0, 0, 10, 20}}}, Target{kC, false}}),
    [](const testing::TestParamInfo<TargetRow>& info) { return info.param.name; });

// The frames a pane tab's tree gives: after two splits to the right the first pane is the widest.
TEST(LargestLeafTargetTreeTest, FollowsTheTreesWeights) {
    const PaneLeaf a{kA, PaneKind::terminal, std::nullopt};
    const PaneLeaf b{kB, PaneKind::terminal, std::nullopt};
    const PaneLeaf c{kC, PaneKind::terminal, std::nullopt};
    const PaneNode tree = PaneNode(a).splitting(kA, SplitDirection::right, b).splitting(kB, SplitDirection::down, c);
    const auto target = AssistantWorkspaceTools::largestLeafTarget(tree.leafFrames({0, 0, 1600, 1000}), tree.leafIds());
    // A keeps the left half (799 x 1000); B and C share the right half's height.
    EXPECT_EQ(target, (Target{kA, false}));
}

} // namespace
} // namespace kelvra
