// Checkpoints the application model takes at the edges of agent turns, and rewinds. Real bash in
// real pseudo-terminals working in real git repositories; output chunks, titles and hook events
// reach the model through the session's own parser; the quiet timers and the barriers' cap run
// on the manual clock.
#include "TerminalPaneFixture.h"

#include "Checkpoints/CheckpointRowPresenter.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QCoreApplication>

#include <fstream>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::hookEvent;

// A checkpoint is a chain of some ten git runs, each its own process. On a loaded machine one
// run can take several seconds to be scheduled, so these waits allow far more than the usual
// limit; a passing run still ends as soon as the condition holds.
bool waitForGit(const std::function<bool()>& done) { return test::waitUntil(done, 3min); }


std::string title(const std::string& text) { return "\x1b]0;" + text + "\x07"; }

// The helpers are public so that the case tables can use them.
class CheckpointPanes : public test::TerminalPaneTest {
public:
    CheckpointPanes() { repo.commitFile("a.txt", "base\n", "base"); }

    CheckpointEngine& engine() const { return model->checkpoints(); }

    // A pane working in `folder`, once its shell runs and the engine knows its repository.
    Uuid repoPane(const test::GitRepoFixture& folder) {
        test::PaneOptions options;
        options.workingDirectory = folder.pathString();
        const Uuid pane = openPane(std::move(options));
        waitForShell(pane);
        EXPECT_TRUE(waitForGit([&] { return engine().paneRepoKey().contains(pane); }));
        return pane;
    }
    Uuid repoPane() { return repoPane(repo); }
    std::string keyOf(const Uuid& pane) const { return engine().paneRepoKey().at(pane).key; }

    // Submits a command that keeps running; the pane's output then counts as the command's.
    void startRunning(const Uuid& pane, const std::string& command) {
        session(pane).submit(command);
        EXPECT_TRUE(waitForGit([&] {
            const auto& current = session(pane).currentBlock();
            return current && current->status.kind() == BlockStatus::Kind::running;
        }));
    }
    // A fake agent runs in the pane; when asked, the user has given it input.
    void startAgent(const Uuid& pane, CLIAgent agent, bool interacted = true) {
        startRunning(pane, std::string(agent.commandPrefix()));
        EXPECT_EQ(tracker(pane).agent(), agent);
        if (interacted)
            tracker(pane).userInput(true);
    }

    // The pane's checkpoints once every recording started so far has ended: a checkpoint of
    // another pane goes after them in the repository's order. Its tree holds a file of its own,
    // so that the next checkpoint differs from it (an unchanged tree is not recorded again).
    std::vector<AgentCheckpoint> settled(const Uuid& pane, const test::GitRepoFixture& folder) {
        folder.write(".marker", Uuid::random().toString() + "\n");
        const QFuture<void> marker = engine().record(CheckpointTrigger::afterTurn, Uuid::random(), folder.pathString(),
                                                     std::nullopt, std::string("marker"), 1000);
        EXPECT_TRUE(waitForGit([&] { return marker.isFinished(); }));
        std::filesystem::remove(folder.path() / ".marker");
        return ownEntries(pane);
    }
    std::vector<AgentCheckpoint> settled(const Uuid& pane) { return settled(pane, repo); }
    std::vector<AgentCheckpoint> ownEntries(const Uuid& pane) {
        std::vector<AgentCheckpoint> own;
        for (const AgentCheckpoint& entry : engine().entries(keyOf(pane)))
            if (entry.paneID == pane)
                own.push_back(entry);
        return own;
    }

    void setCheckpointSettings(bool enabled, std::int64_t retention = 100) {
        AppSettings settings = model->settings();
        settings.agentCheckpointsEnabled = enabled;
        settings.checkpointRetentionCount = retention;
        model->setSettings(settings);
    }

    // One output chunk every 0.3 s for `duration`, while the agent edits a file (a turn that
    // changes nothing leaves no new checkpoint).
    void chatter(const Uuid& pane, std::chrono::milliseconds duration) {
        repo.write("work.txt", Uuid::random().toString() + "\n");
        for (auto spent = 0ms; spent < duration; spent += 300ms) {
            session(pane).consume(std::string_view("thinking...\r\n"));
            advance(300ms);
        }
        session(pane).consume(std::string_view("done\r\n"));
    }

    // An executable stand-in agent named `name`, outside PATH; the pane starts it by its path.
    std::filesystem::path writeAgent(const std::string& name, const std::string& script) const {
        const auto path = bin.write(name, script);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // Lets a stand-in agent waiting for `step` go on.
    void release(const std::filesystem::path& agent, const std::string& step) const {
        std::ofstream(agent.string() + "." + step).put('\n');
    }
    std::string checkpointed(const AgentCheckpoint& entry, const std::string& file) const {
        return repo.git({"show", entry.sha + ":" + file});
    }

    test::GitRepoFixture repo;
    test::TempDir bin{"kelvra-checkpoint-agents"};
};

// ---- quiet checkpoints --------------------------------------------------------------------------

TEST_F(CheckpointPanes, AChattyTurnGetsOneCheckpointBetween2Point1And2Point6SecondsAfterItsLastChunk) {
    const Uuid pane = repoPane();
    startAgent(pane, CLIAgent::claude);
    tracker(pane).commandSubmitted("fix the parser", workFolder());
    chatter(pane, 10s);

    // Nothing runs the event loop in between, so no stray output of the pane can re-arm the timer.
    advance(2050ms);
    EXPECT_EQ(scheduler->now(), 10200ms + 2050ms);
    EXPECT_TRUE(settled(pane).empty());
    advance(600ms);
    auto recorded = settled(pane);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].trigger, CheckpointTrigger::afterTurn);
    EXPECT_EQ(recorded[0].promptExcerpt, "fix the parser");
    EXPECT_EQ(recorded[0].agent, "claude");
    advance(20s);
    EXPECT_EQ(settled(pane).size(), 1u);
}

struct QuietCase {
    const char* name;
    std::function<void(CheckpointPanes&, const Uuid&)> prepare; // before the turn's output
    std::function<void(CheckpointPanes&, const Uuid&)> meanwhile; // after it, before the timer fires
    std::size_t expected;
};

class QuietCheckpoints : public CheckpointPanes, public testing::WithParamInterface<QuietCase> {};

TEST_P(QuietCheckpoints, FollowTheTrackerAndTheSettings) {
    const Uuid pane = repoPane();
    GetParam().prepare(*this, pane);
    chatter(pane, 1s);
    if (GetParam().meanwhile)
        GetParam().meanwhile(*this, pane);
    advance(10s);
    std::size_t afterTurn = 0;
    for (const AgentCheckpoint& entry : settled(pane))
        afterTurn += entry.trigger == CheckpointTrigger::afterTurn;
    EXPECT_EQ(afterTurn, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietCheckpoints,
    testing::Values(
        QuietCase{"WorkingAgent", [](CheckpointPanes& scene, const Uuid& p) { scene.startAgent(p, CLIAgent::claude); },
                  {}, 1},
        // The notification ends the turn with a checkpoint of its own; the tree changes after it.
        QuietCase{"FinishedAtFiring", [](CheckpointPanes& scene, const Uuid& p) { scene.startAgent(p, CLIAgent::codex); },
                  [](CheckpointPanes& scene, const Uuid& p) {
                      scene.session(p).consume(std::string_view("\x1b]9;Codex is done\x07"));
                      ASSERT_TRUE(scene.tracker(p).status().isSuccess());
                      ASSERT_TRUE(waitForGit([&] { return scene.ownEntries(p).size() == 1; }));
                      scene.repo.write("work.txt", "after the notification\n");
                  },
                  2},
        QuietCase{"NoAgent", [](CheckpointPanes& scene, const Uuid& p) { scene.startRunning(p, "sleep 600"); }, {}, 0},
        QuietCase{"AgentWithoutUserInput", [](CheckpointPanes& scene, const Uuid& p) { scene.startAgent(p, CLIAgent::claude, false); },
                  {}, 0},
        QuietCase{"EventDriven",
                  [](CheckpointPanes& scene, const Uuid& p) {
                      scene.startAgent(p, CLIAgent::claude);
                      scene.session(p).consume(hookEvent("tool_complete", ""));
                      ASSERT_TRUE(scene.tracker(p).isEventDriven());
                  },
                  {}, 0},
        QuietCase{"BlockedAtFiring", [](CheckpointPanes& scene, const Uuid& p) { scene.startAgent(p, CLIAgent::claude); },
                  [](CheckpointPanes& scene, const Uuid& p) {
                      scene.session(p).consume(std::string_view("Do you want to edit a.txt? (y/n)\r\n"));
                      ASSERT_TRUE(scene.tracker(p).status().isBlocked());
                  },
                  0},
        QuietCase{"SettingTurnedOffWhileArmed", [](CheckpointPanes& scene, const Uuid& p) { scene.startAgent(p, CLIAgent::claude); },
                  [](CheckpointPanes& scene, const Uuid&) { scene.setCheckpointSettings(false); }, 0},
        QuietCase{"CheckpointsOffFromTheStart",
                  [](CheckpointPanes& scene, const Uuid& p) {
                      scene.setCheckpointSettings(false);
                      scene.startAgent(p, CLIAgent::claude);
                  },
                  [](CheckpointPanes& scene, const Uuid&) { scene.setCheckpointSettings(true); }, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CheckpointPanes, ABlockedAgentGetsNoCheckpointUntilOutputArmsAgainAfterItsAnswer) {
    const Uuid pane = repoPane();
    startAgent(pane, CLIAgent::claude);
    chatter(pane, 1s);
    session(pane).consume(std::string_view("Do you want to edit a.txt? (y/n)\r\n"));
    advance(30s);
    EXPECT_TRUE(settled(pane).empty());

    tracker(pane).userInput(true); // the answer
    chatter(pane, 1s);
    advance(3s);
    EXPECT_EQ(settled(pane).size(), 1u);
}

TEST_F(CheckpointPanes, ClosingAPaneCancelsItsArmedTimer) {
    const Uuid pane = repoPane();
    const std::string key = keyOf(pane);
    startAgent(pane, CLIAgent::claude);
    chatter(pane, 1s);
    model->closePane(pane);
    EXPECT_FALSE(engine().paneRepoKey().contains(pane));
    advance(10s);

    const QFuture<void> marker = engine().record(CheckpointTrigger::afterTurn, Uuid::random(), repo.pathString(),
                                                 std::nullopt, std::string("marker"), 1000);
    ASSERT_TRUE(waitForGit([&] { return marker.isFinished(); }));
    for (const AgentCheckpoint& entry : engine().entries(key))
        EXPECT_NE(entry.paneID, pane);
}

TEST_F(CheckpointPanes, ACodexTurnGetsBothItsCompletionAndItsQuietCheckpoint) {
    const Uuid pane = repoPane();
    startAgent(pane, CLIAgent::codex);
    session(pane).consume(title("codex | Working"));
    chatter(pane, 1s);
    session(pane).consume(title("codex | Ready"));
    EXPECT_EQ(settled(pane).size(), 1u);
    repo.write("work.txt", "after the title\n");
    advance(10s);
    const auto recorded = settled(pane);
    ASSERT_EQ(recorded.size(), 2u);
    for (const AgentCheckpoint& entry : recorded) {
        EXPECT_EQ(entry.trigger, CheckpointTrigger::afterTurn);
        EXPECT_EQ(entry.agent, "codex");
    }
}

TEST_F(CheckpointPanes, APlainNotificationEndingACodexTurnRecordsOnce) {
    const Uuid pane = repoPane();
    startAgent(pane, CLIAgent::codex);
    session(pane).consume(std::string_view("\x1b]9;Codex finished\x07"));
    EXPECT_EQ(settled(pane).size(), 1u);
    session(pane).consume(std::string_view("\x1b]9;Codex finished again\x07"));
    EXPECT_EQ(settled(pane).size(), 1u);
}

// A stand-in Codex in the pane ends its turn by its window title or by a notification, once the
// test releases it; then it repeats the signal without a new turn.
struct CodexCase {
    const char* name;
    const char* start;   // printed once the prompt was read
    const char* finish;  // printed when the turn ends
    const char* repeat;  // printed afterwards, no new turn; then a title that shows it was read
};

class CodexCompletions : public CheckpointPanes, public testing::WithParamInterface<CodexCase> {};

TEST_P(CodexCompletions, OneAfterTurnCheckpointPerFinishedTurn) {
    const Uuid pane = repoPane();
    const CodexCase& turn = GetParam();
    const auto codex = writeAgent("codex", std::string("#!/bin/sh\n"
                                                       "step() { while [ ! -e \"$0.$1\" ]; do sleep 0.02; done; }\n"
                                                       "IFS= read -r prompt\n") +
                                               "printf '" + turn.start + "'\nstep finish\nprintf '" + turn.finish +
                                               "'\nstep repeat\nprintf '" + turn.repeat +
                                               "\\033]0;repeated\\007'\nexec sleep 600\n");
    session(pane).submit(codex.string());
    ASSERT_TRUE(waitForGit([&] { return tracker(pane).agent() == CLIAgent(CLIAgent::codex); }));
    session(pane).submit("explain the bug");
    ASSERT_TRUE(waitForGit([&] { return ownEntries(pane).size() == 1; })); // its before-prompt one

    repo.write("work.txt", "the turn's work\n");
    release(codex, "finish");
    ASSERT_TRUE(waitForGit([&] { return ownEntries(pane).size() == 2; }));
    const AgentCheckpoint finished = ownEntries(pane).front();
    EXPECT_EQ(finished.trigger, CheckpointTrigger::afterTurn);
    EXPECT_EQ(finished.agent, "codex");
    EXPECT_EQ(finished.promptExcerpt, "explain the bug");
    EXPECT_EQ(checkpointed(finished, "work.txt"), "the turn's work\n");

    repo.write("work.txt", "no new turn\n");
    release(codex, "repeat");
    ASSERT_TRUE(waitForGit([&] { return session(pane).applicationTitle() == "repeated"; }));
    EXPECT_EQ(settled(pane).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodexCompletions,
    testing::Values(CodexCase{"WindowTitle", "\\033]0;codex | Working\\007", "\\033]0;codex | Ready\\007",
                              "\\033]0;codex | Ready\\007"},
                    // Without a title the run state is unknown; the notification then ends the turn.
                    CodexCase{"Notification", "", "\\033]9;Codex finished\\007",
                              "\\033]9;Codex finished again\\007"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CheckpointPanes, RetentionIsReadWhenTheQuietTimerRecords) {
    const Uuid pane = repoPane();
    for (int i = 0; i < 3; ++i) {
        repo.write("a.txt", "edit " + std::to_string(i) + "\n");
        const QFuture<void> recorded =
            engine().record(CheckpointTrigger::afterTurn, pane, repo.pathString(), std::nullopt, std::nullopt, 100);
        ASSERT_TRUE(waitForGit([&] { return recorded.isFinished(); }));
    }
    ASSERT_EQ(settled(pane).size(), 3u);
    startAgent(pane, CLIAgent::claude);
    chatter(pane, 1s);
    setCheckpointSettings(true, 2);
    advance(3s);
    // Two kept: the marker of `settled` and the quiet checkpoint.
    const auto recorded = settled(pane);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].agent, "claude");
    EXPECT_EQ(recorded[0].trigger, CheckpointTrigger::afterTurn);
}

// ---- hook events --------------------------------------------------------------------------------

// A stand-in for an agent with hooks: it announces each turn's start and end through hook events,
// every step once the test has released it.
std::string hookAgentScript() {
    const auto event = [](const std::string& body) {
        return "printf '\\033]777;notify;warp://cli-agent;{\"v\":1,\"agent\":\"claude\"," + body + "}\\007'\n";
    };
    return "#!/bin/sh\n"
           "step() { while [ ! -e \"$0.$1\" ]; do sleep 0.02; done; }\n"
           "step submit1\n" +
           event("\"event\":\"prompt_submit\",\"query\":\"rename the flag\"") + "step stop1\n" +
           event("\"event\":\"stop\"") + "step submit2\n" + event("\"event\":\"prompt_submit\"") + "step stop2\n" +
           event("\"event\":\"stop\",\"query\":\"add the tests\"") + "step ask\n" +
           event("\"event\":\"tool_complete\",\"tool_name\":\"Edit\"") +
           event("\"event\":\"permission_request\",\"summary\":\"edit a.txt\"") + "exec sleep 600\n";
}

TEST_F(CheckpointPanes, EachHookTurnGivesABeforePromptAndAnAfterTurnCheckpoint) {
    const Uuid pane = repoPane();
    const auto agent = writeAgent("claude", hookAgentScript());
    session(pane).submit(agent.string());
    ASSERT_TRUE(waitForGit([&] { return tracker(pane).agent() == CLIAgent(CLIAgent::claude); }));

    struct Step {
        const char* release;
        CheckpointTrigger trigger;
        const char* excerpt; // the event's query, else the tracker's latest one
    };
    const Step steps[] = {
        {"submit1", CheckpointTrigger::beforePrompt, "rename the flag"},
        {"stop1", CheckpointTrigger::afterTurn, "rename the flag"},
        {"submit2", CheckpointTrigger::beforePrompt, "rename the flag"},
        {"stop2", CheckpointTrigger::afterTurn, "add the tests"},
    };
    std::size_t count = 0;
    for (const Step& step : steps) {
        // What the tree holds when the event arrives: the agent waits for the test to go on.
        const std::string text = std::string("at ") + step.release + "\n";
        repo.write("a.txt", text);
        release(agent, step.release);
        ASSERT_TRUE(waitForGit([&] { return ownEntries(pane).size() == count + 1; })) << step.release;
        ++count;
        const AgentCheckpoint newest = ownEntries(pane).front();
        EXPECT_EQ(newest.trigger, step.trigger) << step.release;
        EXPECT_EQ(newest.promptExcerpt, step.excerpt) << step.release;
        EXPECT_EQ(newest.agent, "claude");
        EXPECT_EQ(checkpointed(newest, "a.txt"), text);
    }

    // Other events take none.
    repo.write("a.txt", "asks\n");
    release(agent, "ask");
    ASSERT_TRUE(waitForGit([&] { return tracker(pane).status().isBlocked(); }));
    EXPECT_EQ(settled(pane).size(), count);
}

// ---- barriers -----------------------------------------------------------------------------------

// A stand-in agent that appends every line it reads to a file.
class Barriers : public CheckpointPanes {
protected:
    Barriers()
        : agentPath(writeAgent("claude", "#!/bin/sh\nwhile IFS= read -r line; do printf '%s\\n' \"$line\" >> \"" +
                                             linesPath.string() + "\"; done\n")) {}

    std::vector<std::string> lines() const {
        std::ifstream in(linesPath);
        std::vector<std::string> read;
        for (std::string line; std::getline(in, line);)
            read.push_back(line);
        return read;
    }
    bool hasLine(const std::string& text) const {
        const auto read = lines();
        return std::find(read.begin(), read.end(), text) != read.end();
    }
    Uuid agentRunning() {
        const Uuid pane = repoPane();
        session(pane).submit(agentPath.string());
        EXPECT_TRUE(waitForGit([&] { return tracker(pane).agent() == CLIAgent(CLIAgent::claude); }));
        // The stand-in reads once it runs.
        session(pane).submit("hello");
        EXPECT_TRUE(waitForGit([&] { return hasLine("hello"); }));
        return pane;
    }

    std::filesystem::path linesPath = bin.path() / "lines";
    std::filesystem::path agentPath;
};

TEST_F(Barriers, APromptIsWrittenOnlyOnceItsCheckpointExists) {
    const Uuid pane = agentRunning();
    ASSERT_EQ(settled(pane).size(), 1u) << "the launch line took none; the first prompt one";
    session(pane).submit("second prompt");
    ASSERT_TRUE(waitForGit([&] { return hasLine("second prompt"); }));
    // Read without waiting: the write came after the checkpoint was in the index.
    const auto entries = engine().entries(keyOf(pane));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().trigger, CheckpointTrigger::beforePrompt);
    EXPECT_EQ(entries.front().promptExcerpt, "second prompt");
}

// A snapshot slower than the cap: its ref update waits in the repository's reference-transaction
// hook until the test lets it go, however fast the machine is.
TEST_F(Barriers, APromptWaitsAtMostTwoSecondsAndItsCheckpointStillLands) {
    const Uuid pane = agentRunning();
    const auto started = bin.path() / "snapshot-started";
    const auto release = bin.path() / "snapshot-released";
    const auto hook = repo.write(".git/hooks/reference-transaction",
                                 "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" + release.string() +
                                     "' ]; do sleep 0.02; done\n");
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    repo.write("a.txt", "changed\n");

    session(pane).submit("capped prompt");
    ASSERT_TRUE(waitForGit([&] { return std::filesystem::exists(started); }));
    advance(1900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hasLine("capped prompt")) << "written before its checkpoint or the cap";
    advance(100ms);
    ASSERT_TRUE(waitForGit([&] { return hasLine("capped prompt"); }));
    EXPECT_NE(engine().entries(keyOf(pane)).front().promptExcerpt, "capped prompt");

    std::ofstream(release).put('\n');
    ASSERT_TRUE(waitForGit([&] {
        const auto entries = engine().entries(keyOf(pane));
        return !entries.empty() && entries.front().promptExcerpt == "capped prompt";
    }));
    EXPECT_EQ(checkpointed(engine().entries(keyOf(pane)).front(), "a.txt"), "changed\n");
}

TEST_F(Barriers, AReturnTakesACheckpointWhileTheAgentWorksButNotWhenItAnswersIt) {
    const Uuid pane = agentRunning();
    const std::size_t before = settled(pane).size();
    session(pane).consume(std::string_view("Do you want to edit a.txt? (y/n)\r\n"));
    ASSERT_TRUE(tracker(pane).status().isBlocked());
    session(pane).sendRaw("\r");
    EXPECT_EQ(settled(pane).size(), before);

    tracker(pane).userInput(true);
    ASSERT_TRUE(tracker(pane).status().isInProgress());
    session(pane).sendRaw("\r");
    // The Return waits in the input queue behind earlier writes; its checkpoint starts later.
    ASSERT_TRUE(waitForGit([&] { return ownEntries(pane).size() == before + 1; }));
    const auto recorded = ownEntries(pane);
    EXPECT_EQ(recorded.front().trigger, CheckpointTrigger::beforePrompt);
    EXPECT_EQ(recorded.front().promptExcerpt, "");
}

TEST_F(CheckpointPanes, ALineThatLaunchesAnAgentTakesNoCheckpoint) {
    const Uuid pane = repoPane();
    startAgent(pane, CLIAgent::claude);
    session(pane).submit("codex --help >/dev/null 2>&1; true");
    EXPECT_TRUE(settled(pane).empty());
}

// ---- directories --------------------------------------------------------------------------------

TEST_F(CheckpointPanes, TheEngineFollowsThePanesDirectory) {
    const test::GitRepoFixture other;
    other.commitFile("b.txt", "other\n", "other");
    const Uuid pane = repoPane();
    const std::string first = keyOf(pane);
    run(pane, "cd " + other.pathString());
    ASSERT_TRUE(waitForGit([&] { return keyOf(pane) != first; }));
    EXPECT_EQ(engine().toplevel(keyOf(pane)), std::filesystem::canonical(other.path()).string());
}

TEST_F(CheckpointPanes, ARelocatedPaneIsNotedInItsNewRepository) {
    const test::GitRepoFixture other;
    other.commitFile("b.txt", "other\n", "other");
    test::PaneOptions options;
    options.workingDirectory = repo.pathString();
    options.prelaunch = [folder = other.pathString()]() -> QCoro::Task<TerminalPrelaunchOutcome> {
        TerminalPrelaunchOutcome outcome;
        outcome.workingDirectory = folder;
        co_return outcome;
    };
    const Uuid pane = openPane(std::move(options));
    ASSERT_TRUE(waitForGit([&] {
        const auto found = engine().paneRepoKey().find(pane);
        return found != engine().paneRepoKey().end() &&
               found->second.toplevel == std::filesystem::canonical(other.path()).string();
    }));
}

// ---- rewinds ------------------------------------------------------------------------------------

class Rewinds : public CheckpointPanes {
protected:
    const Toast* toastStartingWith(const std::string& prefix) const {
        for (const Toast& toast : model->toasts())
            if (toast.text.starts_with(prefix))
                return &toast;
        return nullptr;
    }
    // A pane of the repository with one checkpoint of "a.txt" at "checkpointed\n".
    AgentCheckpoint checkpointed(Uuid& pane) {
        pane = repoPane();
        repo.write("a.txt", "checkpointed\n");
        const QFuture<void> done =
            engine().record(CheckpointTrigger::afterTurn, pane, repo.pathString(), std::nullopt, std::nullopt, 100);
        EXPECT_TRUE(waitForGit([&] { return done.isFinished(); }));
        auto recorded = settled(pane);
        EXPECT_EQ(recorded.size(), 1u);
        repo.write("a.txt", "later\n");
        return recorded.front();
    }
    std::string fileText(const std::string& name) const {
        std::ifstream in(repo.path() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A file viewer pane with the documents open and read.
    FileViewerModel& viewerOf(const std::vector<std::filesystem::path>& files) {
        std::vector<std::string> paths;
        for (const auto& file : files)
            paths.push_back(std::filesystem::canonical(file).string());
        auto& viewer = model->fileViewerModels().insert(Uuid::random(),
                                                        std::make_unique<FileViewerModel>(paths, std::nullopt));
        EXPECT_TRUE(waitForGit([&] {
            return std::all_of(viewer.documents().begin(), viewer.documents().end(),
                               [](const auto& document) { return !document->text().empty(); });
        }));
        return viewer;
    }
    static void edit(FileDocument& document) { document.editorTextChanged(document.text() + "unsaved\n"); }
    static bool shows(const FileDocument& document, const std::string& text) {
        return waitForGit([&] { return document.text() == text; });
    }
};

TEST_F(Rewinds, ASuccessfulRewindOffersAnUndoThatRewindsBack) {
    Uuid pane;
    const AgentCheckpoint checkpoint = checkpointed(pane);
    const Date at = now();
    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(waitForGit([&] { return toastStartingWith("Working tree rewound") != nullptr; }));
    const Toast& done = *toastStartingWith("Working tree rewound");
    EXPECT_EQ(done.text, "Working tree rewound to the checkpoint from " +
                             CheckpointRowPresenter::relativeTime(checkpoint.timestamp, at));
    EXPECT_EQ(done.kind, ToastKind::success);
    ASSERT_TRUE(done.action);
    EXPECT_EQ(done.action->label, "Undo");
    EXPECT_FALSE(done.action->prominent);
    EXPECT_EQ(fileText("a.txt"), "checkpointed\n");

    done.action->handler();
    ASSERT_TRUE(waitForGit([&] { return toastStartingWith("Rewind undone") != nullptr; }));
    EXPECT_EQ(toastStartingWith("Rewind undone")->text, "Rewind undone — working tree is back to where it was");
    EXPECT_EQ(fileText("a.txt"), "later\n");
}

TEST_F(Rewinds, ASecondRewindWhileOneRunsIsRefused) {
    Uuid pane;
    const AgentCheckpoint checkpoint = checkpointed(pane);
    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(engine().restoringRepoKeys().contains(keyOf(pane)));
    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(toastStartingWith("A rewind is already in progress"));
    EXPECT_EQ(toastStartingWith("A rewind is already in progress")->kind, ToastKind::info);
    ASSERT_TRUE(waitForGit([&] { return toastStartingWith("Working tree rewound") != nullptr; }));
    EXPECT_EQ(model->toasts().size(), 2u);
}

struct AgentGuardCase {
    const char* name;
    bool sameRepository;
    std::function<void(CheckpointPanes&, const Uuid&)> state;
    bool refused;
};

class RewindAgentGuard : public Rewinds, public testing::WithParamInterface<AgentGuardCase> {};

TEST_P(RewindAgentGuard, RefusesOnlyForAnAgentBusyInTheSameRepository) {
    Uuid pane;
    const AgentCheckpoint checkpoint = checkpointed(pane);
    test::GitRepoFixture other;
    other.commitFile("b.txt", "b\n", "b");
    const Uuid agentPane = GetParam().sameRepository ? repoPane() : repoPane(other);
    startAgent(agentPane, CLIAgent::claude);
    GetParam().state(*this, agentPane);

    model->restoreCheckpoint(checkpoint, keyOf(pane));
    if (GetParam().refused) {
        ASSERT_EQ(toastTexts(), std::vector<std::string>{
                                    "An agent is still working in this repository — stop it before rewinding"});
        EXPECT_EQ(model->toasts().front().kind, ToastKind::error);
        EXPECT_FALSE(engine().restoringRepoKeys().contains(keyOf(pane)));
        EXPECT_EQ(fileText("a.txt"), "later\n");
    } else {
        ASSERT_TRUE(waitForGit([&] { return toastStartingWith("Working tree rewound") != nullptr; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewindAgentGuard,
    testing::Values(
        AgentGuardCase{"BlockedHere", true,
                       [](CheckpointPanes& scene, const Uuid& p) {
                           scene.session(p).consume(std::string_view("Do you want to edit? (y/n)\r\n"));
                       },
                       true},
        AgentGuardCase{"WorkingHere", true,
                       [](CheckpointPanes& scene, const Uuid& p) {
                           scene.tracker(p).commandSubmitted("do it", scene.workFolder());
                           scene.session(p).consume(std::string_view("working\r\n"));
                       },
                       true},
        AgentGuardCase{"FinishedHere", true,
                       [](CheckpointPanes& scene, const Uuid& p) {
                           scene.session(p).consume(hookEvent("stop", ""));
                           ASSERT_TRUE(scene.tracker(p).status().isSuccess());
                       },
                       false},
        AgentGuardCase{"WorkingElsewhere", false,
                       [](CheckpointPanes& scene, const Uuid& p) {
                           scene.tracker(p).commandSubmitted("do it", scene.workFolder());
                           scene.session(p).consume(std::string_view("working\r\n"));
                       },
                       false}),
    [](const auto& row) { return std::string(row.param.name); });

struct OutcomeCase {
    const char* name;
    std::function<void(Rewinds&, AgentCheckpoint&)> prepare;
    const char* toast; // how the toast begins
    const char* fileAfter;
    bool refreshed;
};

class RewindOutcomes : public Rewinds, public testing::WithParamInterface<OutcomeCase> {};

// The repository's git models and clean documents show the rewritten files unless nothing was
// written; a model of another repository is left alone.
TEST_P(RewindOutcomes, RefreshTheRepositorysViewsUnlessThePlainFailure) {
    Uuid pane;
    AgentCheckpoint checkpoint = checkpointed(pane);
    const std::string top = *engine().toplevel(keyOf(pane));
    test::GitRepoFixture other;
    other.commitFile("b.txt", "b\n", "b");
    model->setGitSidebar(std::make_unique<GitReviewModel>(top));
    GitReviewModel& review = model->gitReviewModels().insert(Uuid::random(), std::make_unique<GitReviewModel>(top));
    GitReviewModel& elsewhere =
        model->gitReviewModels().insert(Uuid::random(), std::make_unique<GitReviewModel>(other.pathString()));
    FileViewerModel& viewer = viewerOf({repo.path() / "a.txt"});
    for (const GitReviewModel* each : {model->gitSidebar(), &review, &elsewhere})
        ASSERT_TRUE(waitForGit([&] { return !each->isLoading(); }));
    const auto reloads = [](GitReviewModel* each) {
        auto started = std::make_shared<bool>(false);
        QObject::connect(each, &GitReviewModel::isLoadingChanged, each, [started] { *started = true; });
        return started;
    };
    const auto sidebarLoads = reloads(model->gitSidebar());
    const auto reviewLoads = reloads(&review);
    const auto elsewhereLoads = reloads(&elsewhere);
    GetParam().prepare(*this, checkpoint);

    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(waitForGit([&] { return toastStartingWith(GetParam().toast) != nullptr; }))
        << (model->toasts().empty() ? "" : model->toasts().front().text);
    // The refresh follows the toast at once.
    EXPECT_EQ(*sidebarLoads, GetParam().refreshed);
    EXPECT_EQ(*reviewLoads, GetParam().refreshed);
    EXPECT_FALSE(*elsewhereLoads);
    EXPECT_EQ(viewer.documents().front()->status() == FileDocument::Status::loaded(), !GetParam().refreshed);
    EXPECT_EQ(fileText("a.txt"), GetParam().fileAfter);
    if (GetParam().refreshed)
        EXPECT_TRUE(shows(*viewer.documents().front(), GetParam().fileAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewindOutcomes,
    testing::Values(
        OutcomeCase{"Rewound", [](Rewinds&, AgentCheckpoint&) {}, "Working tree rewound to the checkpoint from ",
                    "checkpointed\n", true},
        // The files are written, then the user's index (holding a staged file) stays locked by
        // another git.
        OutcomeCase{"Partial",
                    [](Rewinds& scene, AgentCheckpoint&) {
                        scene.repo.write("staged.txt", "staged\n");
                        scene.repo.git({"add", "staged.txt"});
                        std::ofstream(scene.repo.path() / ".git" / "index.lock").put('\n');
                    },
                    "Rewind partially applied — read-tree HEAD: ", "checkpointed\n", true},
        OutcomeCase{"Failed", [](Rewinds&, AgentCheckpoint& checkpoint) { checkpoint.sha = std::string(40, 'e'); },
                    "Rewind failed: ", "later\n", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Rewinds, AFailedRewindRefreshesNothing) {
    Uuid pane;
    AgentCheckpoint checkpoint = checkpointed(pane);
    checkpoint.sha = std::string(40, 'e'); // a commit the repository does not have
    FileViewerModel& viewer = viewerOf({repo.path() / "a.txt"});

    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(waitForGit([&] { return !model->toasts().empty(); }));
    EXPECT_TRUE(model->toasts().front().text.starts_with("Rewind failed: that checkpoint no longer exists ("))
        << model->toasts().front().text;
    EXPECT_EQ(model->toasts().front().kind, ToastKind::error);
    // A reload would be reading now.
    EXPECT_EQ(viewer.documents().front()->status(), FileDocument::Status::loaded());
    EXPECT_EQ(fileText("a.txt"), "later\n");
}

TEST_F(Rewinds, AnUnknownRepositoryFailsPlainly) {
    Uuid pane;
    const AgentCheckpoint checkpoint = checkpointed(pane);
    model->restoreCheckpoint(checkpoint, "no-such-repository");
    ASSERT_TRUE(waitForGit([&] { return !model->toasts().empty(); }));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Rewind failed: Repository location unknown"});
}

TEST_F(Rewinds, ARewindReloadsCleanDocumentsUnderTheRepositoryAndKeepsDirtyOnes) {
    Uuid pane;
    const AgentCheckpoint checkpoint = checkpointed(pane);
    repo.write("b.txt", "b later\n");
    test::TempDir outside{"kelvra-outside"};
    const auto elsewhere = outside.write("c.txt", "c\n");
    FileViewerModel& clean = viewerOf({repo.path() / "a.txt"});
    FileViewerModel& dirty = viewerOf({repo.path() / "b.txt", elsewhere});
    for (const auto& document : dirty.documents())
        edit(*document);

    model->restoreCheckpoint(checkpoint, keyOf(pane));
    ASSERT_TRUE(waitForGit([&] { return toastStartingWith("1 unsaved") != nullptr; }));
    EXPECT_EQ(toastStartingWith("1 unsaved")->text, "1 unsaved editor tab kept its edits — reload to see the rewound file");
    EXPECT_TRUE(shows(*clean.documents().front(), "checkpointed\n"));
    EXPECT_EQ(dirty.documents().front()->text(), "b later\nunsaved\n");
    EXPECT_TRUE(dirty.documents().front()->isDirty());
}

TEST_F(Rewinds, TheRefreshMatchesTheTopLevelWithOrWithoutATrailingSlash) {
    const std::string top = std::filesystem::canonical(repo.path()).string();
    repo.write("b.txt", "b\n");
    for (const std::string& given : {top, top + "/"}) {
        repo.write("a.txt", "before\n");
        FileViewerModel& viewer = viewerOf({repo.path() / "a.txt", repo.path() / "b.txt"});
        FileViewerModel& other = viewerOf({repo.path() / "b.txt"});
        edit(*viewer.documents()[1]);
        edit(*other.documents()[0]);
        repo.write("a.txt", "after\n");
        const std::size_t toastsBefore = model->toasts().size();

        model->refreshAfterWorkingTreeRewrite(given);
        EXPECT_TRUE(shows(*viewer.documents().front(), "after\n")) << given;
        ASSERT_EQ(model->toasts().size(), toastsBefore + 1);
        EXPECT_EQ(model->toasts().back().text,
                  "2 unsaved editor tabs kept their edits — reload to see the rewound file");
        std::vector<Uuid> panes;
        for (const auto& [id, each] : model->fileViewerModels())
            panes.push_back(id);
        for (const Uuid& id : panes)
            model->fileViewerModels().take(id);
    }
}

} // namespace
} // namespace kelvra
