#include <gtest/gtest.h>

#include "Panes/PaneHeaderPlan.h"

namespace kelvra {
namespace {

using Control = PaneHeaderControl;
using Cloud = PaneHeaderPlan::Inputs::CloudPresence;

// A terminal with a three-character callsign, checkpoints offered, maximizable, a four-character
// account label; no crew, no cloud, no recycle.
PaneHeaderPlan::Inputs examplePane() {
    PaneHeaderPlan::Inputs inputs;
    inputs.isTerminal = true;
    inputs.callsign = "ABC";
    inputs.showsCheckpoints = true;
    inputs.canMaximize = true;
    inputs.accountLabel = "work";
    return inputs;
}

TEST(PaneHeaderPlan, CandidatesOfExamplePane) {
    using Candidate = PaneHeaderPlan::Candidate;
    const std::vector<Candidate> expected = {
        {Control::close, 20, std::nullopt, 0},    {Control::kebab, 24, std::nullopt, 1},
        {Control::callsign, 35, std::nullopt, 3}, {Control::newAgent, 20, std::nullopt, 5},
        {Control::maximize, 20, std::nullopt, 7}, {Control::checkpoints, 24, std::nullopt, 8},
        {Control::chat, 20, std::nullopt, 11},    {Control::account, 50, 24.0, 12},
    };
    EXPECT_EQ(PaneHeaderPlan::candidates(examplePane()), expected);
}

struct WidthCase {
    std::string name;
    double width;
    std::set<Control> visible;
    std::set<Control> compact;
    double row;
};

class HeaderPlanWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(HeaderPlanWidth, CompactsThenDropsByRank) {
    const WidthCase& row = GetParam();
    const auto candidates = PaneHeaderPlan::candidates(examplePane());
    const PaneHeaderPlan plan = PaneHeaderPlan::resolve(row.width, candidates);
    EXPECT_EQ(plan.visible, row.visible);
    EXPECT_EQ(plan.compact, row.compact);
    EXPECT_DOUBLE_EQ(plan.rowWidth(candidates), row.row);
}

const std::set<Control> all = {Control::close,    Control::kebab,       Control::callsign, Control::newAgent,
                         Control::maximize, Control::checkpoints, Control::chat,     Control::account};
const std::set<Control> withoutAccount = {Control::close,    Control::kebab,       Control::callsign, Control::newAgent,
                                    Control::maximize, Control::checkpoints, Control::chat};
const std::set<Control> withoutChat = {Control::close, Control::kebab, Control::callsign, Control::newAgent, Control::maximize, Control::checkpoints};
const std::set<Control> fiveLeft = {Control::close, Control::kebab, Control::callsign, Control::newAgent, Control::maximize};
const std::set<Control> fourLeft = {Control::close, Control::kebab, Control::callsign, Control::newAgent};
const std::set<Control> threeLeft = {Control::close, Control::kebab, Control::callsign};
const std::set<Control> twoLeft = {Control::close, Control::kebab};
const std::set<Control> closeOnly = {Control::close};

INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderPlanWidth,
    testing::Values(WidthCase{"UnmeasuredShowsAll", 0, all, {}, 365},
                    WidthCase{"NegativeShowsAll", -20, all, {}, 365},
                    WidthCase{"ExactFitShowsAll", 365, all, {}, 365},
                    WidthCase{"WideShowsAll", 900, all, {}, 365},
                    WidthCase{"OnePointShortCompactsAccount", 364, all, {Control::account}, 339},
                    WidthCase{"CompactAccountFitsExactly", 339, all, {Control::account}, 339},
                    WidthCase{"CompactNotEnoughDropsAccount", 338, withoutAccount, {}, 307},
                    WidthCase{"AccountDroppedAtLowerBound", 307, withoutAccount, {}, 307},
                    WidthCase{"ChatDroppedAtUpperBound", 306, withoutChat, {}, 279},
                    WidthCase{"ChatDroppedAtLowerBound", 279, withoutChat, {}, 279},
                    WidthCase{"CheckpointsDropped", 278, fiveLeft, {}, 247},
                    WidthCase{"CheckpointsDroppedAtLowerBound", 247, fiveLeft, {}, 247},
                    WidthCase{"MaximizeDropped", 246, fourLeft, {}, 219},
                    WidthCase{"MaximizeDroppedAtLowerBound", 219, fourLeft, {}, 219},
                    WidthCase{"NewAgentDropped", 218, threeLeft, {}, 191},
                    WidthCase{"NewAgentDroppedAtLowerBound", 191, threeLeft, {}, 191},
                    WidthCase{"CallsignDropped", 190, twoLeft, {}, 148},
                    WidthCase{"CallsignDroppedAtLowerBound", 148, twoLeft, {}, 148},
                    WidthCase{"OptionsMenuDropped", 147, closeOnly, {}, 116},
                    WidthCase{"CloseStaysEvenWhenTooWide", 1, closeOnly, {}, 116}),
    [](const testing::TestParamInfo<WidthCase>& row) { return row.param.name; });

TEST(PaneHeaderPlan, EmptyTextsAndNonTerminalsGiveNoCandidates) {
    PaneHeaderPlan::Inputs inputs = examplePane();
    inputs.isTerminal = false;
    inputs.showsRecycle = true;
    inputs.callsign = "";
    inputs.accountLabel = "";
    std::vector<Control> controls;
    for (const auto& candidate : PaneHeaderPlan::candidates(inputs))
        controls.push_back(candidate.control);
    EXPECT_EQ(controls, (std::vector<Control>{Control::close, Control::newAgent, Control::maximize}));
}

TEST(PaneHeaderPlan, IdleCloudGoesBeforeMaximizeAndEngagedAfter) {
    PaneHeaderPlan::Inputs inputs;
    inputs.canMaximize = true;

    inputs.cloud = Cloud::idle;
    EXPECT_EQ(PaneHeaderPlan::resolve(209, PaneHeaderPlan::candidates(inputs)).visible,
              (std::set<Control>{Control::close, Control::newAgent, Control::maximize}));

    inputs.cloud = Cloud::engaged;
    const PaneHeaderPlan engaged = PaneHeaderPlan::resolve(209, PaneHeaderPlan::candidates(inputs));
    EXPECT_EQ(engaged.visible, (std::set<Control>{Control::close, Control::newAgent, Control::cloud}));
    EXPECT_EQ(engaged.compact, (std::set<Control>{Control::cloud}));
}

TEST(PaneHeaderPlan, CrewControlsSitBetweenCallsignAndMenu) {
    PaneHeaderPlan::Inputs inputs = examplePane();
    inputs.showsCrew = true;
    inputs.showsCrewMail = true;
    // Row with everything but the crew controls dropped down to close, kebab, crew mail, callsign:
    // 80 + 8 × 5 + 20 + 24 + 36 + 35 = 235.
    const PaneHeaderPlan plan = PaneHeaderPlan::resolve(235, PaneHeaderPlan::candidates(inputs));
    EXPECT_EQ(plan.visible, (std::set<Control>{Control::close, Control::kebab, Control::crewMail, Control::callsign}));
}

} // namespace
} // namespace kelvra
