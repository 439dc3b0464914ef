// The agent-state signals of the application model: one coalesced raise of agentStateGeneration
// per burst, the quiet check that re-runs only while agents are live, agents that quit back to a
// native shell, the counts across panes and continuing an agent under another login. Delays run on
// the manual clock; the reconciliation and the continued agents run in real shells.
#include "TerminalPaneFixture.h"

#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

CLIAgentEvent agentEvent(CLIAgentEventType type, const std::string& agent,
                         std::optional<std::string> sessionID = std::nullopt) {
    CLIAgentEvent event;
    event.type = type;
    event.agent = agent;
    event.sessionID = std::move(sessionID);
    return event;
}

class AgentState : public test::TerminalPaneTest {
protected:
    AgentState() {
        QObject::connect(model.get(), &AppModel::agentStateGenerationChanged, [this] { ++raises; });
    }
    // A tracker on the model's clock for a pane without a session.
    CLIAgentSessionTracker& trackerFor(const Uuid& pane) {
        return model->agentTrackers().insert(pane, std::make_unique<CLIAgentSessionTracker>([this] { return now(); }));
    }
    int raises = 0;
};

TEST_F(AgentState, BurstOfBumpsRaisesTheCounterOnceAfterSixtySixMilliseconds) {
    for (int call = 0; call < 10; ++call) {
        model->bumpAgentStateSoon();
        advance(5ms);
    }
    advance(15ms);
    EXPECT_EQ(raises, 0);
    advance(1ms);
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(model->agentStateGeneration(), 1);
    model->bumpAgentStateSoon();
    advance(AppModel::agentStateBumpDelay);
    EXPECT_EQ(model->agentStateGeneration(), 2);
}

struct QuietRow {
    std::string name;
    bool agent;
    bool eventDriven;
    std::optional<std::chrono::milliseconds> outputAt; // since the check was scheduled
    int raisesWithinTwentySeconds;
};

class QuietCheck : public AgentState, public testing::WithParamInterface<QuietRow> {};

TEST_P(QuietCheck, RunsAgainOnlyWhileAnAgentIsLive) {
    const QuietRow& row = GetParam();
    const Uuid pane = Uuid::random();
    if (row.agent) {
        CLIAgentSessionTracker& agent = trackerFor(pane);
        agent.commandSubmitted("claude");
        if (row.eventDriven)
            agent.apply(agentEvent(CLIAgentEventType::promptSubmit, "claude"));
    }
    // Output of any pane starts the check; the row's agent output lands within its first interval.
    const Uuid printing = openPane();
    session(printing).onRawOutput("prompt");
    if (row.outputAt) {
        advance(*row.outputAt);
        model->agentTrackers().find(pane)->outputReceived("working");
    }
    advance(20s - row.outputAt.value_or(0ms));
    EXPECT_EQ(raises, row.raisesWithinTwentySeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, QuietCheck,
    testing::Values(QuietRow{"NoAgentChecksOnce", false, false, std::nullopt, 1},
                    QuietRow{"SilentAgentChecksOnce", true, false, std::nullopt, 1},
                    QuietRow{"AgentThatJustPrintedIsCheckedOnceMore", true, false, 1100ms, 2},
                    QuietRow{"EventDrivenAgentKeepsTheCheckGoing", true, true, std::nullopt, 9}),
    [](const auto& row) { return test::rowName(row); });

struct ReconcileRow {
    std::string name;
    bool isolated;
    bool agentGone;
};

class NativeAgentExit : public AgentState, public testing::WithParamInterface<ReconcileRow> {};

// The agent is killed; a native terminal reports no command end, so only the next quiet check
// sees the shell owning the terminal again. A container's shell is left alone.
TEST_P(NativeAgentExit, IsNoticedAtTheNextQuietCheck) {
    std::ofstream(test::testHome() / ".bash_profile") << "PATH=\"$KELVRA_TEST_AGENTS:$PATH\"\n";
    test::PaneOptions options;
    options.launchCommand = "claude";
    options.nativeTerminal = true;
    if (GetParam().isolated)
        options.isolation = IsolationSpec{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    const Uuid pane = openPane(std::move(options));
    ASSERT_TRUE(waitForRecord("claude"));
    ASSERT_EQ(tracker(pane).agent(), CLIAgent::claude);

    const PseudoTerminal& terminal = session(pane).pty();
    const pid_t agentGroup = ::tcgetpgrp(terminal.masterFD());
    ASSERT_NE(agentGroup, terminal.childPID());
    ASSERT_EQ(::kill(-agentGroup, SIGKILL), 0);
    ASSERT_TRUE(test::waitUntil([&] { return ::tcgetpgrp(terminal.masterFD()) == terminal.childPID(); }));
    EXPECT_EQ(tracker(pane).agent(), CLIAgent::claude) << "nothing reported the end yet";

    session(pane).onRawOutput("any output starts the check");
    advance(AppModel::quietCheckInterval);
    EXPECT_EQ(tracker(pane).agent().has_value(), !GetParam().agentGone);
}

INSTANTIATE_TEST_SUITE_P(Panes, NativeAgentExit,
                         testing::Values(ReconcileRow{"HostShell", false, true},
                                         ReconcileRow{"IsolatedShell", true, false}),
                         [](const auto& row) { return test::rowName(row); });

// One workspace of two pane tabs: A shown, blocked; B behind, with an unseen finished turn; C
// behind, working. Another workspace holds D, idle with an agent.
class AgentCounts : public AgentState {
protected:
    AgentCounts() {
        addWorkspaceOf({{a}, {b, c}});
        addWorkspaceOf({{d}});
        for (const Uuid& pane : {a, b, c, d}) {
            model->terminalSessions().insert(pane, std::make_unique<TerminalSession>(
                Uuid::random(), workFolder().string(), TerminalEnginePreference::automatic, false, std::nullopt));
            trackerFor(pane).commandSubmitted("codex");
        }
        model->agentTrackers().find(a)->apply(agentEvent(CLIAgentEventType::permissionRequest, "codex"));
        CLIAgentSessionTracker& finished = *model->agentTrackers().find(b);
        finished.apply(agentEvent(CLIAgentEventType::promptSubmit, "codex"));
        finished.apply(agentEvent(CLIAgentEventType::stop, "codex"));
        model->agentTrackers().find(c)->apply(agentEvent(CLIAgentEventType::promptSubmit, "codex"));
        model->setActiveTabIndex(0);
    }
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
};

TEST_F(AgentCounts, CoverEveryPaneTabWhileOnlyTheShownOneIsOnScreen) {
    EXPECT_EQ(model->awaitingAgentCount(*model->tabs()[0]), 2);
    EXPECT_EQ(model->awaitingAgentCount(*model->tabs()[1]), 0);
    EXPECT_EQ(model->liveAgentSessionCount(), 4);
    EXPECT_TRUE(model->isAgentPaneOnScreen(model->terminalSessions().find(a)));
    EXPECT_FALSE(model->isAgentPaneOnScreen(model->terminalSessions().find(b)));
    EXPECT_FALSE(model->isAgentPaneOnScreen(nullptr));
    applicationActive = false;
    EXPECT_FALSE(model->isAgentPaneOnScreen(model->terminalSessions().find(a)));
}

TEST_F(AgentCounts, ShowingAPaneTabMarksOnlyItsFinishedTurnsSeen) {
    int attention = 0;
    for (const Uuid& pane : {a, b, c})
        model->agentTrackers().find(pane)->onAttentionChanged = [&attention] { ++attention; };

    applicationActive = false;
    model->tabs()[0]->setActivePaneTabIndex(1);
    model->setActiveTabIndex(0);
    EXPECT_TRUE(model->agentTrackers().find(b)->hasUnseenCompletion()) << "marked seen in the background";

    applicationActive = true;
    model->setActiveTabIndex(0);
    EXPECT_FALSE(model->agentTrackers().find(b)->hasUnseenCompletion());
    EXPECT_EQ(attention, 1);
    EXPECT_EQ(model->awaitingAgentCount(*model->tabs()[0]), 1);
}

struct ContinueRow {
    std::string name;
    std::string agent;
    std::optional<std::string> sessionID;
    std::vector<std::string> arguments; // none: no pane opens
    std::string toast;
};

class ContinueAgent : public AgentState, public testing::WithParamInterface<ContinueRow> {};

TEST_P(ContinueAgent, OpensTheAgentBesideUnderTheChosenLogin) {
    const ContinueRow& row = GetParam();
    const std::optional<AgentAccountKind> kind = row.agent == "claude"  ? std::optional(AgentAccountKind::claude)
                                                 : row.agent == "codex" ? std::optional(AgentAccountKind::codex)
                                                                        : std::nullopt;
    std::optional<AgentAccount> work;
    if (kind)
        work = model->agentAccounts().addAccount(*kind, "Work");

    test::PaneOptions options;
    options.launchCommand = row.agent;
    const Uuid pane = openPane(std::move(options));
    ASSERT_TRUE(waitForRecord(row.agent));
    std::filesystem::remove(recordDirectory() / (row.agent + ".args"));
    tracker(pane).apply(agentEvent(CLIAgentEventType::sessionStart, row.agent, row.sessionID));

    const auto selection = work ? AgentAccountSelection::account(work->id) : AgentAccountSelection::system();
    model->continueAgent(pane, selection, {800, 400});
    if (row.arguments.empty()) {
        EXPECT_EQ(model->terminalSessions().size(), 1u);
        EXPECT_TRUE(model->toasts().empty());
        return;
    }
    ASSERT_EQ(model->terminalSessions().size(), 2u);
    ASSERT_TRUE(waitForRecord(row.agent)) << "the continued agent never started";
    const auto arguments = recorded(row.agent, "args");
    EXPECT_NE(std::search(arguments.begin(), arguments.end(), row.arguments.begin(), row.arguments.end()),
              arguments.end());
    const bool resumed = std::find(arguments.begin(), arguments.end(), "--resume") != arguments.end();
    EXPECT_EQ(resumed, row.toast.starts_with("Continuing"));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "owned")) << "a session id ran as a command";
    const auto environment = recorded(row.agent, "env");
    EXPECT_TRUE(std::any_of(environment.begin(), environment.end(), [&](const std::string& line) {
        return line.ends_with("=" + work->directory);
    })) << "the continued agent does not run under the chosen login";
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().front().text, row.toast);
    EXPECT_EQ(tracker(pane).agent(), CLIAgent(*CLIAgent::fromRawValue(row.agent))) << "the original pane changed";
}

constexpr const char* kSessionUUID = "0f8fad5b-d9cb-469f-a165-70867728950e";

INSTANTIATE_TEST_SUITE_P(
    Agents, ContinueAgent,
    testing::Values(ContinueRow{"ClaudeWithUuidSessionResumes", "claude", kSessionUUID,
                                {"--resume", kSessionUUID, "--fork-session"}, "Continuing on Work in a new pane"},
                    ContinueRow{"ClaudeWithOtherIdStartsFresh", "claude", "$(touch owned)",
                                {"--dangerously-skip-permissions"}, "Opened Claude Code on Work"},
                    ContinueRow{"CodexStartsFresh", "codex", kSessionUUID,
                                {"--dangerously-bypass-approvals-and-sandbox", "-c", "tui.notification_condition=always"},
                                "Opened Codex on Work"},
                    ContinueRow{"GeminiIsNotContinued", "gemini", std::nullopt, {}, ""}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
