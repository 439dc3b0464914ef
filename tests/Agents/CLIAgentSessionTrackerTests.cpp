#include "Agents/AgentRhythmLogic.h"
#include "Agents/CLIAgentSessionTracker.h"

#include <gtest/gtest.h>


namespace kelvra {

void PrintTo(const CLIAgentSessionStatus& status, std::ostream* out) {
    static const char* kinds[] = {"blocked", "inProgress", "success"};
    *out << kinds[static_cast<int>(status.kind)];
    if (status.message)
        *out << "(\"" << status.message->toStdString() << "\")";
}

namespace {

using namespace std::chrono_literals;
using Kind = PromptKeystroke::Kind;
using Status = CLIAgentSessionStatus;
using Step = std::function<void(CLIAgentSessionTracker&)>;

Step launch(const char* line) {
    return [line](CLIAgentSessionTracker& t) { t.commandSubmitted(QString::fromUtf8(line)); };
}
Step finish() {
    return [](CLIAgentSessionTracker& t) { t.commandFinished(); };
}
Step key(Kind kind) {
    return [kind](CLIAgentSessionTracker& t) { t.keystroke(PromptKeystroke::of(kind), true); };
}
Step type(const char* text) {
    return [text](CLIAgentSessionTracker& t) { t.keystroke(PromptKeystroke::typed(QString::fromUtf8(text)), true); };
}
Step output(const char* text) {
    return [text](CLIAgentSessionTracker& t) { t.outputReceived(text); };
}
Step title(const char* text) {
    return [text](CLIAgentSessionTracker& t) { t.terminalTitleReceived(QString::fromUtf8(text)); };
}
Step osc9() {
    return [](CLIAgentSessionTracker& t) { t.systemNotificationReceived(); };
}

CLIAgentEvent event(CLIAgentEventType type, std::optional<std::string> agent = std::nullopt) {
    CLIAgentEvent e;
    e.type = type;
    e.agent = std::move(agent);
    return e;
}
Step hook(CLIAgentEvent e) {
    return [e](CLIAgentSessionTracker& t) { t.apply(e); };
}
Step hook(CLIAgentEventType type, std::optional<std::string> agent = std::nullopt) {
    return hook(event(type, std::move(agent)));
}
CLIAgentEvent permission(std::optional<std::string> summary, std::optional<std::string> preview) {
    CLIAgentEvent e = event(CLIAgentEventType::permissionRequest);
    e.summary = std::move(summary);
    e.toolInputPreview = std::move(preview);
    return e;
}

// --- the transition table ---------------------------------------------------------------------

struct TransitionRow {
    const char* name;
    std::vector<Step> steps;
    Status status;
    std::optional<CLIAgent> agent;
    bool unseen = false;
};

void PrintTo(const TransitionRow& row, std::ostream* out) { *out << row.name; }

class TransitionTest : public testing::TestWithParam<TransitionRow> {};

TEST_P(TransitionTest, EndsInStatus) {
    CLIAgentSessionTracker tracker;
    tracker.makePaneName = [] { return QStringLiteral("Nova"); };
    for (const Step& step : GetParam().steps)
        step(tracker);
    EXPECT_EQ(tracker.status(), GetParam().status);
    EXPECT_EQ(tracker.agent(), GetParam().agent);
    EXPECT_EQ(tracker.hasUnseenCompletion(), GetParam().unseen);
}

using T = CLIAgentEventType;
const CLIAgent claude = CLIAgent::claude;
const CLIAgent codex = CLIAgent::codex;

const TransitionRow transitionRows[] = {
    {"Fresh", {}, Status::inProgress(), std::nullopt},
    {"PlainCommandWithoutAgent", {launch("ls -la")}, Status::inProgress(), std::nullopt},
    {"LaunchStartsRun", {launch("claude")}, Status::inProgress(), claude},
    {"FinishEndsRun", {launch("claude"), finish()}, Status::success(), std::nullopt},
    {"PhraseAfterInteractionBlocks", {launch("claude"), key(Kind::other), output("Do you want to proceed?")},
     Status::blocked(), claude},
    {"PhraseBeforeInteractionIgnored", {launch("claude"), output("Do you want to proceed?")}, Status::inProgress(),
     claude},
    {"PhraseSplitAcrossChunksIgnored", {launch("claude"), key(Kind::other), output("Do you wa"), output("nt to")},
     Status::inProgress(), claude},
    {"PhraseHeavyAngleMenu", {launch("gemini"), type("x"), output("  \u276F 1. Yes")}, Status::blocked(),
     CLIAgent::gemini},
    {"PhraseIgnoredWhenEventDriven",
     {launch("claude"), key(Kind::other), hook(T::promptSubmit), output("Do you want to proceed?")},
     Status::inProgress(), claude},
    {"PhraseIgnoredAfterSuccess", {launch("claude"), key(Kind::clear), output("(y/n)")}, Status::success(), claude},
    {"CommandWhileBlockedResumes",
     {launch("claude"), type("x"), output("Allow this edit?"), launch("yes go on")}, Status::inProgress(), claude},
    {"StopWithoutAgentIgnored", {hook(T::stop)}, Status::inProgress(), std::nullopt},
    {"StopNamingClaudeTracksIt", {hook(T::stop, "claude")}, Status::success(), claude},
    {"StopNamingForeignAgentTracksUnknown", {hook(T::stop, "aider")}, Status::success(), CLIAgent::unknown},
    {"StopAfterPromptFlagsUnseen", {launch("claude"), hook(T::promptSubmit), hook(T::stop)}, Status::success(), claude,
     true},
    {"PermissionEmptySummaryKept", {launch("claude"), hook(permission("", "ls"))}, Status::blocked(""), claude},
    {"PermissionFallsBackToPreview", {launch("claude"), hook(permission(std::nullopt, "ls"))}, Status::blocked("ls"),
     claude},
    {"PermissionDefaultMessage", {launch("claude"), hook(permission(std::nullopt, std::nullopt))},
     Status::blocked("Waiting for permission"), claude},
    {"QuestionDefaultMessage", {launch("claude"), hook(T::questionAsked)}, Status::blocked("Waiting for your answer"),
     claude},
    {"ToolCompleteUnblocks", {launch("claude"), hook(T::questionAsked), hook(T::toolComplete)}, Status::inProgress(),
     claude},
    {"PermissionRepliedWhileWorking", {launch("claude"), hook(T::stop), hook(T::permissionReplied)},
     Status::success(), claude},
    {"IdlePromptFinishesTurn", {launch("claude"), hook(T::idlePrompt)}, Status::success(), claude},
    {"IdlePromptLeavesRunOutputDriven", {launch("claude"), hook(T::idlePrompt), launch("go on"), type("y"), output("(Y/n)")},
     Status::blocked(), claude},
    {"SessionStartChangesNothing", {launch("claude"), hook(T::sessionStart), type("y"), output("approve?")},
     Status::blocked(), claude},
    {"InteractionUnblocks", {launch("claude"), hook(T::questionAsked), key(Kind::other)}, Status::inProgress(),
     claude},
    {"Osc9FinishesCodexTurn", {launch("codex"), type("x"), osc9()}, Status::success(), codex, true},
    {"Osc9IgnoredForClaude", {launch("claude"), type("x"), osc9()}, Status::inProgress(), claude},
    {"Osc9LeavesBlockedCodex", {launch("codex"), type("x"), output("[y/N]"), osc9()}, Status::blocked(), codex},
    {"Osc9IgnoredWithRunState", {launch("codex"), title("codex | Working"), osc9()}, Status::inProgress(), codex},
    {"CodexBusyThenReady", {launch("codex"), title("codex | Thinking"), title("codex | Ready")}, Status::success(),
     codex, true},
    {"CodexBusyKeepsBlocked",
     {launch("codex"), type("x"), output("Would you like to run it?"), title("codex | Working")}, Status::blocked(),
     codex},
    {"CodexStartingIsSuccess", {launch("codex"), title("codex | Starting")}, Status::success(), codex},
    {"ClearKeyFinishesOutputDrivenRun", {launch("claude"), key(Kind::clear)}, Status::success(), claude},
    {"ClearKeyIgnoredWhenEventDriven", {launch("claude"), hook(T::promptSubmit), key(Kind::clear)},
     Status::inProgress(), claude},
    {"ClearKeyIgnoredWithRunState", {launch("codex"), title("codex | Working"), key(Kind::clear)},
     Status::inProgress(), codex},
    {"RelaunchOverFinishedRun", {launch("claude"), hook(T::stop), launch("FOO=1 codex")}, Status::inProgress(),
     codex},
};

INSTANTIATE_TEST_SUITE_P(Inputs, TransitionTest, testing::ValuesIn(transitionRows),
                         [](const auto& row) { return std::string(row.param.name); });

// --- callbacks, names and prompts -------------------------------------------------------------

class TrackerFixture : public testing::Test {
protected:
    TrackerFixture() : tracker([this] { return now; }) {
        tracker.onStateChanged = [this] { calls.push_back("state"); };
        tracker.onAgentLaunched = [this](CLIAgent agent, const std::optional<QString>& line) {
            calls.push_back("launched " + std::string(agent.rawValue()) + " " +
                            line.value_or(QStringLiteral("-")).toStdString());
        };
        tracker.onAgentExited = [this] { calls.push_back("exited"); };
        tracker.onPromptSubmitted = [this](const QString& prompt, bool confirmed) {
            calls.push_back("prompt " + prompt.toStdString() + (confirmed ? " confirmed" : " typed"));
        };
        tracker.onBlockedChanged = [this](bool blocked) { calls.push_back(blocked ? "blocked" : "unblocked"); };
        tracker.onAttentionChanged = [this] { calls.push_back("attention"); };
        tracker.isPaneVisible = [this] { return visible; };
        tracker.makePaneName = [this] { return QStringLiteral("Name%1").arg(++names); };
    }

    void typeText(const QString& text) {
        for (const QChar c : text)
            tracker.keystroke(PromptKeystroke::typed(QString(c)), true);
    }

    Date now = Date{} + std::chrono::hours(24 * 365 * 50);
    bool visible = false;
    int names = 0;
    std::vector<std::string> calls;
    CLIAgentSessionTracker tracker;
};

TEST_F(TrackerFixture, LaunchAndExitCallbacksInOrder) {
    tracker.commandSubmitted(QStringLiteral("claude --continue"));
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "launched claude claude --continue"}));
    EXPECT_EQ(tracker.paneName(), QStringLiteral("Name1"));

    calls.clear();
    tracker.commandFinished();
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "state", "exited"}));
    EXPECT_EQ(tracker.paneName(), std::nullopt);
    EXPECT_EQ(tracker.status(), Status::success());

    calls.clear();
    tracker.commandFinished(); // no agent: nothing
    EXPECT_TRUE(calls.empty());
}

TEST_F(TrackerFixture, BlockingCallbacksFollowStateChange) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    calls.clear();
    tracker.apply(permission("Edit main.cpp", std::nullopt));
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "blocked"}));
    calls.clear();
    tracker.apply(permission("Edit other.cpp", std::nullopt)); // still blocked: no blocked callback
    EXPECT_EQ(calls, (std::vector<std::string>{"state"}));
    calls.clear();
    tracker.apply(event(CLIAgentEventType::permissionReplied));
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "unblocked"}));
}

TEST_F(TrackerFixture, StatusChangeStampsTimeAndSignals) {
    int statusSignals = 0;
    QObject::connect(&tracker, &CLIAgentSessionTracker::statusChanged, [&] { ++statusSignals; });
    tracker.commandSubmitted(QStringLiteral("claude"));
    now += 5s;
    tracker.apply(event(CLIAgentEventType::stop));
    EXPECT_EQ(tracker.statusChangedAt(), now);
    EXPECT_EQ(statusSignals, 1);
}

TEST_F(TrackerFixture, HookNamingAgentKeepsExistingNameAndIgnoresOtherAgents) {
    tracker.apply(event(CLIAgentEventType::sessionStart, "codex"));
    EXPECT_EQ(tracker.agent(), CLIAgent::codex);
    EXPECT_EQ(tracker.paneName(), QStringLiteral("Name1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "launched codex -"}));
    tracker.apply(event(CLIAgentEventType::stop, "claude"));
    EXPECT_EQ(tracker.agent(), CLIAgent::codex); // a known agent is never changed by an event
    EXPECT_EQ(tracker.paneName(), QStringLiteral("Name1"));
}

TEST_F(TrackerFixture, SessionIDFromEventsOnlyWhenNotEmpty) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    CLIAgentEvent start = event(CLIAgentEventType::sessionStart);
    start.sessionID = "abc";
    tracker.apply(start);
    start.sessionID = "";
    tracker.apply(start);
    EXPECT_EQ(tracker.agentSessionID(), QStringLiteral("abc"));
    tracker.commandSubmitted(QStringLiteral("claude"));
    EXPECT_EQ(tracker.agentSessionID(), std::nullopt);
}

TEST_F(TrackerFixture, CommandLineWhileRunningIsAConfirmedPrompt) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    calls.clear();
    tracker.commandSubmitted(QStringLiteral("/compact now"));
    EXPECT_EQ(tracker.latestQuery(), QStringLiteral("/compact now"));
    EXPECT_TRUE(tracker.hasSubmittedPrompt());
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "prompt /compact now confirmed"}));
}

TEST_F(TrackerFixture, PromptStartingWithCommandPrefixIsANewLaunch) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.apply(event(CLIAgentEventType::promptSubmit));
    ASSERT_TRUE(tracker.isEventDriven());
    tracker.commandSubmitted(QStringLiteral("codex should review this"));
    EXPECT_EQ(tracker.agent(), CLIAgent::codex);
    EXPECT_EQ(tracker.paneName(), QStringLiteral("Name2"));
    EXPECT_FALSE(tracker.isEventDriven());
    EXPECT_FALSE(tracker.hasUserInteracted());
    EXPECT_FALSE(tracker.hasSubmittedPrompt());
    EXPECT_EQ(tracker.latestQuery(), std::nullopt);
}

TEST_F(TrackerFixture, TypedPromptIsRebuiltAndReported) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    calls.clear();
    typeText(QStringLiteral("fix it"));
    tracker.keystroke(PromptKeystroke::classify(PromptKey::returnKey, promptModifierShift, QStringLiteral("\r"),
                                                QStringLiteral("\r")),
                      true);
    typeText(QStringLiteral("now!"));
    tracker.keystroke(PromptKeystroke::of(Kind::backspace), true);
    EXPECT_EQ(tracker.composerDraft(), QStringLiteral("fix it\nnow"));
    tracker.keystroke(PromptKeystroke::of(Kind::submit), true);
    EXPECT_EQ(tracker.composerDraft(), QString());
    EXPECT_TRUE(tracker.hasSubmittedPrompt());
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "prompt fix it\nnow typed"}));
}

TEST_F(TrackerFixture, SlashCommandsAndEmptyDraftsAreNotPrompts) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    calls.clear();
    typeText(QStringLiteral("/model"));
    tracker.keystroke(PromptKeystroke::of(Kind::submit), true);
    typeText(QStringLiteral("   "));
    tracker.keystroke(PromptKeystroke::of(Kind::submit), true);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(tracker.hasSubmittedPrompt());
}

TEST_F(TrackerFixture, DraftStartedWhileBlockedAnswersTheAgent) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.apply(event(CLIAgentEventType::questionAsked));
    calls.clear();
    typeText(QStringLiteral("2"));
    EXPECT_EQ(tracker.status(), Status::inProgress()); // typing unblocks
    tracker.keystroke(PromptKeystroke::of(Kind::submit), true);
    // The answer counts as a submitted prompt but is not reported as one.
    EXPECT_EQ(calls, (std::vector<std::string>{"state", "unblocked", "state"}));

    // The answer flag ends with the draft: a later prompt is reported again.
    calls.clear();
    typeText(QStringLiteral("next"));
    tracker.keystroke(PromptKeystroke::of(Kind::submit), true);
    EXPECT_EQ(calls, (std::vector<std::string>{"prompt next typed"}));
}

// Claude Code takes a permission answer as a single key, without Return: once the agent reports
// that it went on, nothing is left waiting in its prompt (crew mail waits for an empty prompt).
TEST_F(TrackerFixture, SingleKeyAnswerLeavesNoDraftOnceTheAgentGoesOn) {
    for (const CLIAgentEventType next : {CLIAgentEventType::toolComplete, CLIAgentEventType::permissionReplied,
                                         CLIAgentEventType::stop}) {
        tracker.commandSubmitted(QStringLiteral("claude"));
        tracker.apply(event(CLIAgentEventType::permissionRequest));
        typeText(QStringLiteral("1"));
        EXPECT_EQ(tracker.composerDraft(), QStringLiteral("1"));
        tracker.apply(event(next));
        EXPECT_EQ(tracker.composerDraft(), QString()) << std::string(wireName(next));
    }
}

TEST_F(TrackerFixture, APromptBeingWrittenSurvivesTheAgentsEvents) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.apply(event(CLIAgentEventType::promptSubmit));
    typeText(QStringLiteral("next step"));
    tracker.apply(event(CLIAgentEventType::toolComplete));
    tracker.apply(event(CLIAgentEventType::stop));
    EXPECT_EQ(tracker.composerDraft(), QStringLiteral("next step"));
}

TEST_F(TrackerFixture, DraftIsCappedAndBackspaceRemovesWholeCharacters) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.keystroke(PromptKeystroke::typed(QString(5000, u'x')), true);
    tracker.keystroke(PromptKeystroke::typed(QStringLiteral("y")), true); // over the cap: dropped
    EXPECT_EQ(tracker.composerDraft().size(), 5000);

    tracker.keystroke(PromptKeystroke::of(Kind::clearDraft), true);
    tracker.keystroke(PromptKeystroke::typed(QString::fromUtf8("a\U0001F600e\u0301")), true);
    tracker.keystroke(PromptKeystroke::of(Kind::backspace), true);
    EXPECT_EQ(tracker.composerDraft(), QString::fromUtf8("a\U0001F600"));
    tracker.keystroke(PromptKeystroke::of(Kind::backspace), true);
    EXPECT_EQ(tracker.composerDraft(), QStringLiteral("a"));
}

// The limit is in characters, whatever their UTF-16 length: a draft at exactly the limit still
// takes text, one character past it takes none.
TEST_F(TrackerFixture, DraftLimitCountsCharactersAtItsEdge) {
    const int limit = CLIAgentSessionTracker::draftLimit;
    struct Case {
        const char* name;
        QString character; // one grapheme cluster
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("x")},
        {"combining mark", QString::fromUtf8("e\u0301")},
        {"surrogate pair", QString::fromUtf8("\U0001F600")},
        {"family emoji", QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
    };
    tracker.commandSubmitted(QStringLiteral("claude"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int length : {limit - 1, limit, limit + 1}) {
            tracker.keystroke(PromptKeystroke::of(Kind::clearDraft), true);
            tracker.keystroke(PromptKeystroke::typed(c.character.repeated(length)), true);
            tracker.keystroke(PromptKeystroke::typed(QStringLiteral("!")), true);
            EXPECT_EQ(tracker.composerDraft().endsWith(u'!'), length <= limit) << length;
        }
    }
}

TEST_F(TrackerFixture, NoDraftWithoutAgent) {
    typeText(QStringLiteral("ls"));
    EXPECT_EQ(tracker.composerDraft(), QString());
    EXPECT_TRUE(tracker.hasUserInteracted());
}

TEST_F(TrackerFixture, KeystrokeTimeOnlyForThePersonsActiveKeys) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    typeText(QStringLiteral("abc"));
    tracker.keystroke(PromptKeystroke::of(Kind::clear), false);
    EXPECT_EQ(tracker.lastKeystrokeAt(), now);
    EXPECT_EQ(tracker.composerDraft(), QString());

    const Date typedAt = now;
    now += 1s;
    tracker.keystroke(PromptKeystroke::of(Kind::passive), true);
    tracker.keystroke(PromptKeystroke::typed(QStringLiteral("q")), false);
    EXPECT_EQ(tracker.lastKeystrokeAt(), typedAt);
}

TEST_F(TrackerFixture, CodexTitles) {
    tracker.commandSubmitted(QStringLiteral("codex"));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Working")));
    EXPECT_TRUE(tracker.terminalTitleReceived(QStringLiteral("codex | Ready")));
    EXPECT_TRUE(tracker.hasUnseenCompletion());
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Ready")));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex |Working")));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | working")));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Working now")));
    EXPECT_EQ(tracker.status(), Status::success());
}

TEST_F(TrackerFixture, CodexTurnSeenWhenPaneVisible) {
    visible = true;
    tracker.commandSubmitted(QStringLiteral("codex"));
    tracker.terminalTitleReceived(QStringLiteral("codex | Waiting"));
    EXPECT_TRUE(tracker.terminalTitleReceived(QStringLiteral("codex | Ready")));
    EXPECT_FALSE(tracker.hasUnseenCompletion());
}

TEST_F(TrackerFixture, TitlesIgnoredWhenEventDrivenOrNotCodex) {
    tracker.commandSubmitted(QStringLiteral("codex"));
    tracker.apply(event(CLIAgentEventType::promptSubmit));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Working")));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Ready")));
    EXPECT_EQ(tracker.status(), Status::inProgress());

    tracker.commandSubmitted(QStringLiteral("claude"));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Working")));
    EXPECT_FALSE(tracker.terminalTitleReceived(QStringLiteral("codex | Ready")));
    EXPECT_EQ(tracker.status(), Status::inProgress());
}

TEST_F(TrackerFixture, WorkingWindowOfOutputDrivenRun) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    EXPECT_FALSE(tracker.isWorking(now)); // no prompt yet
    tracker.commandSubmitted(QStringLiteral("explain this"));
    tracker.outputReceived("thinking…");
    EXPECT_TRUE(tracker.isWorking(now + 2000ms));
    EXPECT_FALSE(tracker.isWorking(now + 2100ms));
}

TEST_F(TrackerFixture, WorkingFollowsEventsAndRunState) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.apply(event(CLIAgentEventType::promptSubmit));
    EXPECT_TRUE(tracker.isWorking(now + 1h));
    tracker.apply(event(CLIAgentEventType::stop));
    EXPECT_FALSE(tracker.isWorking(now));

    tracker.commandSubmitted(QStringLiteral("codex"));
    tracker.terminalTitleReceived(QStringLiteral("codex | Thinking"));
    EXPECT_TRUE(tracker.isWorking(now + 1h));
    tracker.terminalTitleReceived(QStringLiteral("codex | Ready"));
    EXPECT_FALSE(tracker.isWorking(now));
}

TEST_F(TrackerFixture, RunningAgentIsTheFirstWorkingPane) {
    CLIAgentSessionTracker idle([this] { return now; });
    idle.commandSubmitted(QStringLiteral("gemini"));
    idle.apply(event(CLIAgentEventType::stop));
    CLIAgentSessionTracker busy([this] { return now; });
    busy.commandSubmitted(QStringLiteral("droid"));
    busy.apply(event(CLIAgentEventType::promptSubmit));

    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    const std::map<Uuid, const CLIAgentSessionTracker*> trackers{{a, &idle}, {b, &busy}};
    EXPECT_EQ(AgentRhythmLogic::runningAgent({}, trackers, now), std::nullopt);
    EXPECT_EQ(AgentRhythmLogic::runningAgent({c, a}, trackers, now), std::nullopt);
    EXPECT_EQ(AgentRhythmLogic::runningAgent({c, a, b}, trackers, now), CLIAgent::droid);
}

} // namespace
} // namespace kelvra
