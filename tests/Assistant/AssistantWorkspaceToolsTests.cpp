#include "Assistant/AssistantWorkspaceTools.h"
#include "Panes/PaneNode.h"
#include "core/DataPaths.h"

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

using WorkspaceTools = AssistantWorkspaceTools;
using Pane = AssistantWorkspaceTools::PaneInfo;
using Type = PresetPaneType;

struct MatchRow {
    const char* name;
    std::string query;
    std::optional<std::size_t> expected;
};

class ResolveWorkspaceTest : public testing::TestWithParam<MatchRow> {};

TEST_P(ResolveWorkspaceTest, FindsTheWorkspace) {
    const std::vector<std::string> titles{"Auth refactor", "Auth tests", "Billing", "billing"};
    EXPECT_EQ(WorkspaceTools::resolveWorkspaceIndex(GetParam().query, titles), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, ResolveWorkspaceTest,
    testing::Values(MatchRow{"TwoPrefixesMatchNothing", "auth", std::nullopt},
                    MatchRow{"AUniquePrefix", "auth r", 0},
                    MatchRow{"AUniqueSubstringCaseAside", "TESTS", 1},
                    MatchRow{"ExactGoesToTheFirstEqualTitle", " BILLING\n", 2},
                    MatchRow{"TwoSubstringsMatchNothing", "t", std::nullopt},
                    MatchRow{"APrefixBeatsASubstringOfAnother", "bill", std::nullopt},
                    MatchRow{"NothingContainsIt", "deploy", std::nullopt},
                    MatchRow{"AnEmptyQuery", "  ", std::nullopt}),
    [](const testing::TestParamInfo<MatchRow>& info) { return info.param.name; });

TEST(AssistantWorkspaceMatchTest, APrefixWinsOverAnotherTitlesSubstring) {
    // "log" begins only "Logs" although "Backlog" contains it too.
    EXPECT_EQ(WorkspaceTools::resolveWorkspaceIndex("log", {"Backlog", "Logs"}), 1u);
    EXPECT_EQ(WorkspaceTools::resolveWorkspaceIndex("x", {}), std::nullopt);
}

Pane pane(std::string title, PaneKind kind = PaneKind::terminal) { return Pane{Uuid::random(), std::move(title), kind, false, std::nullopt, std::nullopt, false}; }

struct PaneLineRow {
    const char* name;
    Pane pane;
    std::string expected;
};

class PaneLineTest : public testing::TestWithParam<PaneLineRow> {};

TEST_P(PaneLineTest, WordsThePane) { EXPECT_EQ(WorkspaceTools::paneLine(GetParam().pane), GetParam().expected); }

Pane withAgent(std::optional<std::string> callsign) {
    Pane agent = pane("claude");
    agent.agentName = "Claude Code";
    agent.callsign = std::move(callsign);
    agent.busy = true;
    return agent;
}

Pane nativeIdle() {
    Pane idle = pane("zsh");
    idle.isNative = true;
    return idle;
}

Pane fullScreen() {
    Pane busy = pane("vim");
    busy.busy = true;
    return busy;
}

INSTANTIATE_TEST_SUITE_P(
    Panes, PaneLineTest,
    testing::Values(PaneLineRow{"Browser", pane("Docs", PaneKind::browser), "\"Docs\" — browser pane"},
                    PaneLineRow{"PullRequest", pane("PR 12", PaneKind::pullRequest), "\"PR 12\" — pull request review pane"},
                    PaneLineRow{"ClaudeChat", pane("Chat", PaneKind::claudeChat), "\"Chat\" — claude chat pane"},
                    PaneLineRow{"AgentWithCallsign", withAgent("Luca"), "\"claude\" — running Claude Code (callsign Luca)"},
                    PaneLineRow{"AgentWithoutCallsign", withAgent(std::nullopt), "\"claude\" — running Claude Code"},
                    PaneLineRow{"FullScreenProgram", fullScreen(), "\"vim\" — terminal, busy (full-screen program)"},
                    PaneLineRow{"IdleNative", nativeIdle(), "\"zsh\" — idle native terminal"},
                    PaneLineRow{"Idle", pane("Pane"), "\"Pane\" — idle terminal"}),
    [](const testing::TestParamInfo<PaneLineRow>& info) { return info.param.name; });

TEST(AssistantWorkspaceOverviewTest, ListsWorkspacesWithHomeAbbreviated) {
    EXPECT_EQ(WorkspaceTools::overviewReport({}), "No workspaces are open. Use kelvra_open_workspace to create one.");
    const std::string home = DataPaths::homeDirectory().string();
    const WorkspaceTools::WorkspaceInfo one{"Auth", home + "/code", true, {pane("Docs", PaneKind::browser), nativeIdle()}};
    EXPECT_EQ(WorkspaceTools::overviewReport({one}),
              "1 open workspace:\n1. \"Auth\" — active — ~/code\n   - \"Docs\" — browser pane\n   - \"zsh\" — idle native terminal");
    const WorkspaceTools::WorkspaceInfo bare{"Scratch", "", false, {}};
    const WorkspaceTools::WorkspaceInfo sibling{"Ops", home + "ops", false, {}}; // shares the home's letters only
    EXPECT_EQ(WorkspaceTools::overviewReport({bare, sibling, {"Home", home, true, {}}}),
              "3 open workspaces:\n1. \"Scratch\"\n2. \"Ops\" — " + home + "ops\n3. \"Home\" — active — ~");
}

TEST(AssistantWorkspaceTextsTest, CountedComposition) {
    EXPECT_EQ(WorkspaceTools::countedComposition({Type::claude, Type::claude, Type::kimi}, " · "), "2× Claude · Kimi Code");
    EXPECT_EQ(WorkspaceTools::countedComposition({Type::claude, Type::kimi, Type::claude}, ", "), "2× Claude, Kimi Code");
    EXPECT_EQ(WorkspaceTools::countedComposition({Type::openCode, Type::cursor, Type::terminal, Type::browser}, ", "),
              "OpenCode, Cursor Agent, Terminal, Browser");
    EXPECT_EQ(WorkspaceTools::countedComposition({}, ", "), "");
}

TEST(AssistantWorkspaceTextsTest, OpenedTextCountsOllamaAsAnAgent) {
    const std::string home = DataPaths::homeDirectory().string();
    const std::string starting =
        " The agents are starting now and receive callsigns as they come up — kelvra_list_agents shows them once live.";
    EXPECT_EQ(WorkspaceTools::openedText("Auth", home + "/code", {Type::claude, Type::claude, Type::kimi}),
              "Opened workspace \"Auth\" in ~/code with 3 panes: 2× Claude, Kimi Code." + starting);
    EXPECT_EQ(WorkspaceTools::openedText("Local", "/srv/app", {Type::ollama}),
              "Opened workspace \"Local\" in /srv/app with 1 pane: Ollama." + starting);
    EXPECT_EQ(WorkspaceTools::openedText("Shells", "/srv/app", {Type::terminal, Type::browser}),
              "Opened workspace \"Shells\" in /srv/app with 2 panes: Terminal, Browser.");
}

TEST(AssistantWorkspaceTextsTest, AddedReportDoesNotCountOllamaAsAnAgent) {
    const std::string starting =
        " Agents are starting now and receive callsigns as they come up — kelvra_list_agents shows them once live.";
    EXPECT_EQ(WorkspaceTools::addedReport("Auth", {}), "Error: no panes could be added to workspace \"Auth\".");
    EXPECT_EQ(WorkspaceTools::addedReport("Auth", {Type::claude, Type::claude}),
              "Added 2 panes to workspace \"Auth\": 2× Claude. The new panes split into the existing layout." + starting);
    EXPECT_EQ(WorkspaceTools::addedReport("Auth", {Type::terminal}),
              "Added 1 pane to workspace \"Auth\": Terminal. The new panes split into the existing layout.");
    EXPECT_EQ(WorkspaceTools::addedReport("Auth", {Type::ollama, Type::browser}),
              "Added 2 panes to workspace \"Auth\": Ollama, Browser. The new panes split into the existing layout.");
}

TEST(AssistantWorkspaceTextsTest, UnknownWorkspace) {
    EXPECT_EQ(WorkspaceTools::unknownWorkspaceText("x", {}),
              "Error: no workspace is open — use kelvra_open_workspace to create one.");
    EXPECT_EQ(WorkspaceTools::unknownWorkspaceText(" auth ", {"Auth refactor", "Auth tests"}),
              "Error: no open workspace matching \" auth \". Open workspaces: \"Auth refactor\", \"Auth tests\".");
}

struct LaunchRow {
    const char* name;
    std::vector<WorkspaceTools::LaunchedPane> launched;
    int requested;
    int busy;
    int terminals;
    std::string expected;
};

class LaunchReportTest : public testing::TestWithParam<LaunchRow> {};

TEST_P(LaunchReportTest, ReportsTheLaunch) {
    const LaunchRow& row = GetParam();
    EXPECT_EQ(WorkspaceTools::launchReport("Claude", "Auth", row.launched, row.requested, row.busy, row.terminals), row.expected);
}

const std::string kHandOver = " Use kelvra_assign_task with a callsign to hand over work.";

INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchReportTest,
    testing::Values(
        LaunchRow{"EveryRequestedStarted", {{"zsh", "Luca"}, {"Pane", std::nullopt}}, 2, 0, 2,
                  "Launched Claude in 2 panes of workspace \"Auth\": \"zsh\" — callsign Luca; \"Pane\"." + kHandOver},
        LaunchRow{"TwoOfThree", {{"a", std::nullopt}, {"b", std::nullopt}}, 3, 1, 3,
                  "Launched Claude in 2 panes of workspace \"Auth\": \"a\"; \"b\". Only 2 of the requested 3 could start — "
                  "the workspace has 3 terminal panes and 1 is busy. kelvra_open_workspace can open a fresh workspace for "
                  "the rest." + kHandOver},
        LaunchRow{"OneOfFourWithOneTerminal", {{"a", std::nullopt}}, 4, 0, 1,
                  "Launched Claude in 1 pane of workspace \"Auth\": \"a\". Only 1 of the requested 4 could start — the "
                  "workspace has 1 terminal pane and 0 are busy. kelvra_open_workspace can open a fresh workspace for the "
                  "rest." + kHandOver},
        LaunchRow{"NothingStartedWithBusyPanes", {}, 2, 3, 3,
                  "Error: no idle terminal pane in workspace \"Auth\" — all 3 terminal panes are busy running an agent or "
                  "a program. Nothing was launched. Free a pane or use kelvra_open_workspace."},
        LaunchRow{"NothingStartedWithOneBusyPane", {}, 1, 1, 1,
                  "Error: no idle terminal pane in workspace \"Auth\" — all 1 terminal pane is busy running an agent or a "
                  "program. Nothing was launched. Free a pane or use kelvra_open_workspace."},
        LaunchRow{"NoTerminalPanes", {}, 1, 0, 0,
                  "Error: workspace \"Auth\" has no terminal panes to launch Claude in. Use kelvra_open_workspace to open "
                  "one."}),
    [](const testing::TestParamInfo<LaunchRow>& info) { return info.param.name; });

TEST(AssistantWorkspaceTextsTest, Refusals) {
    EXPECT_EQ(WorkspaceTools::notLaunchableText(Type::browser),
              "Error: Browser cannot be launched into an existing pane — launchable operators: claude, codex, kimi, "
              "droid, cursor, opencode. Use kelvra_open_workspace to open Browser panes instead.");
    EXPECT_EQ(WorkspaceTools::paneTabFullText(10, 3, "Auth"),
              "Error: workspace \"Auth\" already shows 10 panes and adding 3 more would exceed the 12-pane limit. Use "
              "kelvra_open_workspace for a new workspace instead.");
    EXPECT_EQ(WorkspaceTools::paneTabFullText(1, 12, "Solo"),
              "Error: workspace \"Solo\" already shows 1 pane and adding 12 more would exceed the 12-pane limit. Use "
              "kelvra_open_workspace for a new workspace instead.");
}

} // namespace
} // namespace kelvra
