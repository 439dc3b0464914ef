#include "TerminalPaneFixture.h"

#include "Memory/MemoryModel.h"
#include "memory-kit/MemoryPaths.h"
#include "memory-kit/SessionArchiveIndex.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"

#include <QCoreApplication>

#include <fstream>
#include <iterator>
#include <set>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::waitUntil;

const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";
const std::string kTrailer =
    "\n\n---\nContinue this work from where it stopped. Do not redo finished steps and do not repeat approaches "
    "listed as pitfalls. The kelvra-memory MCP tools (session_recall, memory_search) hold more project memory if "
    "you need it.";

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Agent panes whose program is the pty helper recording what it reads (raw, alternate screen,
// bracketed paste, a banner to journal), started under the agents' command names.
class Recycle : public test::TerminalPaneTest {
protected:
    Recycle() {
        for (const char* name : {"claude", "codex", "opencode", "gemini"}) {
            const auto script =
                tools.write(name, std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
            fs::permissions(script, fs::perms::owner_all);
        }
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        // Every toast as it appears or changes its text, in order.
        QObject::connect(model.get(), &AppModel::toastsChanged, [this] {
            for (const Toast& toast : model->toasts())
                if (m_seen.insert(toast.id.toString() + toast.text).second)
                    shown.push_back(toast);
        });
        // The memory model knows its owner from the start; capture is on only where a test asks.
        setSettings([](AppSettings& s) {
            s.memoryEnabled = false;
            s.memoryDistillOnClose = false;
            s.memoryRecycleReviewBriefing = false;
        });
        model->startMemory();
    }

    struct AgentPane {
        Uuid pane;
        fs::path file; // what the program read
    };

    void setSettings(const std::function<void(AppSettings&)>& edit) {
        AppSettings settings = model->settings();
        edit(settings);
        model->setSettings(std::move(settings));
    }
    MemoryModel& memory() { return model->memory(); }

    AgentPane openAgent(const std::string& command, std::optional<CLIAgent> agent,
                        std::optional<std::string> directory = std::nullopt) {
        const auto file = tools.path() / ("read-" + std::to_string(++m_agents));
        test::PaneOptions options;
        options.launchCommand = command + " " + file.string() + " raw alt paste banner";
        options.workingDirectory = std::move(directory);
        const Uuid pane = openPane(std::move(options));
        EXPECT_TRUE(waitUntil([&] {
            const auto text = session(pane).fullScreenProgramText();
            return fs::exists(file.string() + ".ready") && text && text->find("recorder ready") != std::string::npos &&
                   session(pane).bracketedPasteEnabled() && tracker(pane).agent() == agent;
        })) << command;
        return {pane, file};
    }
    // A capture pass now, so that the pane has its journal.
    void capture(const Uuid& pane) {
        setSettings([](AppSettings& s) { s.memoryEnabled = true; });
        model->startMemory();
        ASSERT_TRUE(memory().journalOf(pane));
    }
    AgentPane capturedClaude() {
        AgentPane agent = openAgent("claude", CLIAgent::claude);
        capture(agent.pane);
        return agent;
    }
    // Lets queued work (the recycle's continuation) run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool hasToast(const std::string& text) const {
        return std::any_of(shown.begin(), shown.end(), [&](const Toast& toast) { return toast.text == text; });
    }
    bool toastShowing(const std::string& objectID) const {
        return std::any_of(model->toasts().begin(), model->toasts().end(),
                           [&](const Toast& toast) { return toast.objectID == objectID; });
    }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const Toast& toast : shown)
            texts.push_back(toast.text);
        return texts;
    }
    // The bytes the program reads once the clear command and a staged paste have arrived.
    std::string waitForStaged(const AgentPane& agent) {
        EXPECT_TRUE(waitUntil([&] { return fileText(agent.file).find(kPasteEnd) != std::string::npos; }))
            << fileText(agent.file);
        return fileText(agent.file);
    }

    std::vector<Toast> shown;
    test::TempDir tools{"kelvra-recycle-agents"};

private:
    int m_agents = 0;
    std::set<std::string> m_seen;
};

TEST(RecycleClearCommand, OnlyAgentsWithAVerifiedCommandHaveOne) {
    for (const CLIAgent agent : CLIAgent::allCases()) {
        std::optional<std::string> expected;
        if (agent == CLIAgent::claude || agent == CLIAgent::codex || agent == CLIAgent::kimi || agent == CLIAgent::droid)
            expected = "/clear";
        else if (agent == CLIAgent::openCode)
            expected = "/new";
        EXPECT_EQ(MemoryModel::clearCommand(agent), expected) << agent.rawValue();
    }
}

struct StartRow {
    std::string name;
    std::string command; // the pane's program; empty for a plain shell
    std::optional<CLIAgent> agent;
    std::optional<CLIAgentEventType> event; // applied to the tracker before the start
    bool captured;
    std::string toast;
    ToastKind kind;
};

class RecycleStart : public Recycle, public testing::WithParamInterface<StartRow> {};

// Each row fails one check while the later ones would fail too, so the order shows.
TEST_P(RecycleStart, RefusesInTheChecksOrderWithItsToast) {
    const StartRow& row = GetParam();
    Uuid pane;
    if (row.command.empty()) {
        pane = openPane();
        waitForShell(pane);
    } else {
        pane = openAgent(row.command, row.agent).pane;
    }
    if (row.event) {
        CLIAgentEvent event;
        event.type = *row.event;
        event.agent = "claude";
        tracker(pane).apply(event);
    }
    if (row.captured)
        capture(pane);
    memory().recycleContext(pane);
    settle();
    ASSERT_EQ(shownTexts(), std::vector<std::string>{row.toast});
    EXPECT_EQ(shown.front().kind, row.kind);
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RecycleStart,
    testing::Values(
        StartRow{"NoAgent", "", std::nullopt, std::nullopt, false,
                 "No agent is running in this pane \u2014 nothing to recycle", ToastKind::error},
        StartRow{"NoClearCommand", "gemini", CLIAgent::gemini, CLIAgentEventType::promptSubmit, false,
                 "Recycle needs a verified clear command \u2014 Gemini has none yet", ToastKind::error},
        StartRow{"Working", "claude", CLIAgent::claude, CLIAgentEventType::promptSubmit, false,
                 "The agent is still working \u2014 let it finish before recycling", ToastKind::error},
        StartRow{"BlockedOnAPermission", "claude", CLIAgent::claude, CLIAgentEventType::permissionRequest, false,
                 "The agent is still working \u2014 let it finish before recycling", ToastKind::error},
        StartRow{"NoRecorder", "claude", CLIAgent::claude, CLIAgentEventType::stop, false,
                 "No captured session for this pane yet \u2014 is memory capture enabled?", ToastKind::error}),
    [](const auto& info) { return info.param.name; });

TEST_F(Recycle, APaneThatIsGoneOrAlreadyRecyclingIsRefused) {
    memory().recycleContext(Uuid::random());
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"That pane is gone \u2014 nothing to recycle"});
    setSettings([](AppSettings& s) { s.memoryRecycleReviewBriefing = true; });
    const AgentPane agent = capturedClaude();
    shown.clear();
    memory().recycleContext(agent.pane);
    memory().recycleContext(agent.pane); // during distillation
    settle();
    ASSERT_TRUE(model->activeModal());
    memory().recycleContext(agent.pane); // while the review is open
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Recycling context \u2014 distilling the session\u2026",
                                                      "A context recycle is already running for this pane",
                                                      "A context recycle is already running for this pane"}));
    EXPECT_EQ(shown[1].kind, ToastKind::info);
    EXPECT_EQ(memory().recyclingPaneIDs(), std::unordered_set<Uuid>{agent.pane});
}

// The whole flow in a real pane: the clear command arrives followed by CR, then the briefing
// arrives pasted without one.
TEST_F(Recycle, WithoutReviewClearsThenStagesTheRawCaptureBriefing) {
    const AgentPane agent = openAgent("opencode", CLIAgent::openCode);
    capture(agent.pane);
    memory().recycleContext(agent.pane);
    EXPECT_EQ(memory().recyclingPaneIDs(), std::unordered_set<Uuid>{agent.pane});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, "Recycling context \u2014 distilling the session\u2026");
    EXPECT_TRUE(shown.front().isPersistent);
    EXPECT_EQ(shown.front().objectID, "memory-recycle-" + agent.pane.toString());
    settle();
    ASSERT_TRUE(waitUntil([&] { return fileText(agent.file).find("/new\r") != std::string::npos; }));
    EXPECT_EQ(memory().recycleCutoff(agent.pane), now());
    advance(5500ms);
    const std::string read = waitForStaged(agent);
    ASSERT_EQ(read.rfind("/new\r" + kPasteStart, 0), 0u) << read;
    const std::string pasted = read.substr(5 + kPasteStart.size(), read.size() - 5 - kPasteStart.size() - kPasteEnd.size());
    EXPECT_EQ(read.substr(read.size() - kPasteEnd.size()), kPasteEnd) << "staged, not sent";
    const std::string head = "Context restore from Kelvra Memory \u2014 this pane's session (recycled):\n\n"
                             "Raw capture of the session (screen frames, oldest first):\n\n";
    EXPECT_EQ(pasted.rfind(head, 0), 0u) << pasted;
    EXPECT_NE(pasted.find("recorder ready 0123456789"), std::string::npos) << pasted;
    EXPECT_EQ(pasted.substr(pasted.size() - kTrailer.size()), kTrailer);
    EXPECT_TRUE(hasToast("Context recycled \u2014 the briefing is staged, press \u23CE to send it"));
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());
    EXPECT_FALSE(toastShowing("memory-recycle-" + agent.pane.toString()));
}

TEST_F(Recycle, DistilsWithTheRecycleStyleAndReviewGetsTheDistilledDraft) {
    test::LoopbackHttpServer server;
    server.setHandler([](const auto&) {
        return test::LoopbackHttpServer::Response::json(
            {{"choices", {{{"message", {{"content", "## Goal\nRecycled proof 4417"}}}}}}});
    });
    setSettings([&](AppSettings& s) {
        s.memoryDistillOnClose = true;
        s.memoryRecycleReviewBriefing = true;
        s.aiBackend = AIBackend::local;
        s.openAIBaseURL = server.baseURL();
    });
    const AgentPane agent = capturedClaude();
    memory().recycleContext(agent.pane);
    ASSERT_TRUE(waitUntil([&] { return model->activeModal().has_value(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].json()["messages"][0]["content"], MemoryModel::recyclePrompt);
    const auto* review = model->activeModal()->as<AppModal::RecycleReview>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->paneID, agent.pane);
    EXPECT_EQ(review->draft.agent, CLIAgent::claude);
    EXPECT_EQ(review->draft.clearCommand, "/clear");
    EXPECT_TRUE(review->draft.distilled);
    const std::string head = "Context restore from Kelvra Memory \u2014 this pane's session (recycled):\n\n";
    EXPECT_EQ(review->draft.briefing.rfind(head + "## Goal\nRecycled proof 4417\n\n## Recent terminal activity "
                                                  "(verbatim, newest last)\n\n",
                                           0),
              0u)
        << review->draft.briefing;
    EXPECT_FALSE(toastShowing("memory-recycle-" + agent.pane.toString())) << "the review replaces the progress";
    EXPECT_EQ(memory().recyclingPaneIDs(), std::unordered_set<Uuid>{agent.pane});
    EXPECT_EQ(fileText(agent.file), "") << "nothing typed before the review answers";
}

TEST_F(Recycle, AnOlderSummaryBesideTheJournalIsUsedWhenThisRunWroteNone) {
    setSettings([](AppSettings& s) { s.memoryRecycleReviewBriefing = true; });
    const AgentPane agent = capturedClaude();
    const fs::path summary = memory::SessionArchiveIndex::summaryURL(*memory().journalOf(agent.pane));
    std::ofstream(summary) << "## Goal\nEarlier summary";
    memory().recycleContext(agent.pane);
    settle();
    ASSERT_TRUE(model->activeModal());
    const RecycleDraft& draft = model->activeModal()->as<AppModal::RecycleReview>()->draft;
    EXPECT_TRUE(draft.distilled);
    EXPECT_NE(draft.briefing.find("## Goal\nEarlier summary\n\n## Recent terminal activity"), std::string::npos);

    // Without one the draft says so.
    fs::remove(summary);
    memory().cancelRecycle(agent.pane);
    model->setActiveModal(std::nullopt);
    memory().recycleContext(agent.pane);
    settle();
    ASSERT_TRUE(model->activeModal());
    EXPECT_FALSE(model->activeModal()->as<AppModal::RecycleReview>()->draft.distilled);
}

TEST_F(Recycle, ClosingThePaneDuringDistillationEndsSilently) {
    test::LoopbackHttpServer server;
    const AgentPane agent = openAgent("claude", CLIAgent::claude);
    server.setHandler([&](const auto&) {
        model->closePane(agent.pane);
        return test::LoopbackHttpServer::Response::json({{"choices", {{{"message", {{"content", "late"}}}}}}});
    });
    setSettings([&](AppSettings& s) {
        s.memoryDistillOnClose = true;
        s.aiBackend = AIBackend::local;
        s.openAIBaseURL = server.baseURL();
    });
    capture(agent.pane);
    memory().recycleContext(agent.pane);
    ASSERT_TRUE(waitUntil([&] { return !model->terminalSessions().contains(agent.pane); }));
    ASSERT_TRUE(waitUntil([&] { return !toastShowing("memory-recycle-" + agent.pane.toString()); }));
    settle();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Recycling context \u2014 distilling the session\u2026"});
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());
    EXPECT_FALSE(model->activeModal());
    EXPECT_EQ(fileText(agent.file), "");
}

TEST_F(Recycle, AnAgentThatExitedOrStartedWorkingMeanwhileIsRefusedWithThePhase) {
    for (const bool exits : {true, false}) {
        SCOPED_TRACE(exits ? "exited" : "working");
        shown.clear();
        const AgentPane agent = capturedClaude();
        memory().recycleContext(agent.pane);
        if (exits) {
            tracker(agent.pane).commandFinished();
        } else {
            CLIAgentEvent event;
            event.type = CLIAgentEventType::promptSubmit;
            event.agent = "claude";
            tracker(agent.pane).apply(event);
        }
        settle();
        EXPECT_TRUE(hasToast(exits ? "The agent exited during distillation \u2014 recycle cancelled"
                                   : "The agent started working during distillation \u2014 recycle cancelled"))
            << testing::PrintToString(shownTexts());
        EXPECT_TRUE(memory().recyclingPaneIDs().empty());
        EXPECT_FALSE(toastShowing("memory-recycle-" + agent.pane.toString()));
        advance(6s);
        EXPECT_EQ(fileText(agent.file), "") << "nothing cleared";
    }
}

// Review on: the recycle waits in the set until the dialog answers.
class RecycleReview : public Recycle {
protected:
    RecycleReview() {
        setSettings([](AppSettings& s) { s.memoryRecycleReviewBriefing = true; });
    }
    AgentPane reviewing() {
        AgentPane agent = capturedClaude();
        memory().recycleContext(agent.pane);
        settle();
        EXPECT_TRUE(model->activeModal());
        shown.clear();
        return agent;
    }
};

TEST_F(RecycleReview, ConfirmingClearsAndStagesTheTrimmedBriefing) {
    const AgentPane agent = reviewing();
    memory().confirmRecycle(agent.pane, "  \n# Edited briefing\nkeep  \n\n");
    ASSERT_EQ(shownTexts(), std::vector<std::string>{"Recycling context \u2014 clearing Claude Code\u2026"});
    EXPECT_TRUE(shown.front().isPersistent);
    settle();
    ASSERT_TRUE(waitUntil([&] { return fileText(agent.file) == "/clear\r"; })) << fileText(agent.file);
    advance(5500ms);
    EXPECT_EQ(waitForStaged(agent), "/clear\r" + kPasteStart + "# Edited briefing\nkeep" + kPasteEnd);
    settle();
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());
    EXPECT_FALSE(toastShowing("memory-recycle-" + agent.pane.toString()));
}

struct ConfirmRow {
    std::string name;
    std::string briefing;
    std::function<void(Recycle&, const Uuid&)> before;
    std::string toast;
};

class RecycleConfirmRefusal : public RecycleReview, public testing::WithParamInterface<ConfirmRow> {};

TEST_P(RecycleConfirmRefusal, ClearsNothingAndSaysWhy) {
    const ConfirmRow& row = GetParam();
    const AgentPane agent = reviewing();
    if (row.before)
        row.before(*this, agent.pane);
    shown.clear();
    memory().confirmRecycle(agent.pane, row.briefing);
    settle();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{row.toast});
    EXPECT_EQ(shown.front().kind, ToastKind::error);
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());
    advance(6s);
    EXPECT_EQ(fileText(agent.file), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RecycleConfirmRefusal,
    testing::Values(
        ConfirmRow{"BlankBriefing", " \n\t \n", nullptr,
                   "The briefing is empty \u2014 recycle cancelled, nothing was cleared"},
        ConfirmRow{"PaneGone", "brief", [](Recycle& t, const Uuid& pane) { t.model->closePane(pane); },
                   "That pane is gone \u2014 nothing to recycle"},
        ConfirmRow{"AgentWorking", "brief",
                   [](Recycle& t, const Uuid& pane) {
                       CLIAgentEvent event;
                       event.type = CLIAgentEventType::promptSubmit;
                       event.agent = "claude";
                       t.tracker(pane).apply(event);
                   },
                   "The agent started working during review \u2014 recycle cancelled"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecycleReview, CancellingReportsOnceAndNotAfterThePaneClosed) {
    const AgentPane agent = reviewing();
    memory().cancelRecycle(agent.pane);
    memory().cancelRecycle(agent.pane);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Recycle cancelled \u2014 nothing was cleared"});
    EXPECT_TRUE(memory().recyclingPaneIDs().empty());

    const AgentPane other = reviewing();
    model->closePane(other.pane);
    memory().cancelRecycle(other.pane);
    EXPECT_TRUE(shown.empty());
}

struct WaitRow {
    std::string name;
    bool eventDriven;
    std::optional<std::chrono::milliseconds> outputAt; // after the clear
    std::chrono::milliseconds staged;
};

class RecycleWait : public Recycle, public testing::WithParamInterface<WaitRow> {};

// The briefing goes in once the agent redrew after the clear and was quiet for over a second,
// never before 1.5 s nor after 5.5 s; an event-driven agent always gets the full 5.5 s.
TEST_P(RecycleWait, StagesAtTheExpectedMoment) {
    const WaitRow& row = GetParam();
    const AgentPane agent = capturedClaude();
    if (row.eventDriven) {
        CLIAgentEvent event;
        event.type = CLIAgentEventType::stop;
        event.agent = "claude";
        tracker(agent.pane).apply(event);
        ASSERT_TRUE(tracker(agent.pane).isEventDriven());
    }
    memory().recycleContext(agent.pane);
    settle();
    ASSERT_TRUE(memory().recycleCutoff(agent.pane));
    if (row.outputAt)
        scheduler->schedule(*row.outputAt, [&] { tracker(agent.pane).outputReceived("redraw"); });
    const std::string staged = "Context recycled \u2014 the briefing is staged, press \u23CE to send it";
    std::chrono::milliseconds at{0};
    while (!hasToast(staged) && at < 7s) {
        advance(100ms);
        at += 100ms;
    }
    EXPECT_EQ(at, row.staged);
}

INSTANTIATE_TEST_SUITE_P(Waits, RecycleWait,
                         testing::Values(WaitRow{"QuietSoonAfterTheClear", false, 200ms, 1500ms},
                                         WaitRow{"RedrawLate", false, 2000ms, 3500ms},
                                         WaitRow{"NoRedraw", false, std::nullopt, 5500ms},
                                         WaitRow{"RedrawAtTheLastCheck", false, 4600ms, 5500ms},
                                         WaitRow{"EventDriven", true, 200ms, 5500ms}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Recycle, TheClearDropsTheOldEstimateAtOnce) {
    const AgentPane agent = capturedClaude();
    memory().recycleContext(agent.pane);
    settle();
    ASSERT_TRUE(waitUntil([&] { return fileText(agent.file) == "/clear\r"; }));
    EXPECT_FALSE(memory().contextEstimates().contains(agent.pane));
    EXPECT_EQ(memory().recycleCutoff(agent.pane), now());
}

struct BriefingRow {
    std::string name;
    bool recycle;
    std::optional<std::string> summary;
    std::optional<std::string> tail;
    std::string body;
};

class Briefings : public testing::TestWithParam<BriefingRow> {};

TEST_P(Briefings, CapTheSummaryAndTheTailBetweenTheSharedHeadAndTrailer) {
    const BriefingRow& row = GetParam();
    const std::string text = row.recycle ? MemoryModel::recycleBriefing("the title", row.summary, row.tail)
                                         : MemoryModel::briefing("the title", row.summary, row.tail);
    EXPECT_EQ(text, "Context restore from Kelvra Memory \u2014 the title:\n\n" + row.body + kTrailer);
}

// "e" with a combining accent: one character of three bytes, never split by a cut.
const std::string kAccent = "e\u0301";
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}
const std::string kRaw = "Raw capture of the session (screen frames, oldest first):\n\n";
const std::string kRecent = "\n\n## Recent terminal activity (verbatim, newest last)\n\n";

INSTANTIATE_TEST_SUITE_P(
    Caps, Briefings,
    testing::Values(
        BriefingRow{"RecycleSummaryAndTail", true, "S" + repeated(kAccent, 24000), "T" + repeated("t", 8000),
                    repeated(kAccent, 24000) + kRecent + repeated("t", 8000)},
        BriefingRow{"RecycleSummaryOnly", true, "short summary", "", "short summary"},
        BriefingRow{"RecycleTailOnly", true, std::nullopt, "x" + repeated(kAccent, 12000), kRaw + repeated(kAccent, 12000)},
        BriefingRow{"RecycleNeither", true, "", std::nullopt, "(no captured content)"},
        BriefingRow{"RestoreSummaryWins", false, "s" + repeated("S", 11000), "tail", repeated("S", 11000)},
        BriefingRow{"RestoreTailOnly", false, std::nullopt, "x" + repeated(kAccent, 10500), kRaw + repeated(kAccent, 10500)},
        BriefingRow{"RestoreNeither", false, std::nullopt, "", "(no captured content)"}),
    [](const auto& info) { return info.param.name; });

class Restore : public Recycle {};

TEST_F(Restore, UsesThePanesOwnJournal) {
    const AgentPane agent = capturedClaude();
    EXPECT_TRUE(memory().restoreContext(agent.pane));
    const std::string read = waitForStaged(agent);
    EXPECT_EQ(read.rfind(kPasteStart + "Context restore from Kelvra Memory \u2014 this pane's current session:\n\n" + kRaw,
                         0),
              0u)
        << read;
    EXPECT_NE(read.find("recorder ready"), std::string::npos);
    EXPECT_TRUE(hasToast("Context restore staged \u2014 review and press \u23CE"));
    EXPECT_EQ(read.find('\r'), std::string::npos) << "staged, not sent";
}

TEST_F(Restore, WithoutAJournalTakesTheSameAgentsNewestSessionOfTheRepositoryElseTheNewestOfAny) {
    const fs::path repo = workFolder() / "repo";
    fs::create_directories(repo / ".git");
    // Two recorded sessions in the repository: Claude Code's, then (newer) Codex's.
    for (const auto& [command, agentCase] : {std::pair{"claude", CLIAgent::claude}, std::pair{"codex", CLIAgent::codex}}) {
        const AgentPane recorded = openAgent(command, agentCase, repo.string());
        capture(recorded.pane);
        const fs::path journal = *memory().journalOf(recorded.pane);
        model->closePane(recorded.pane);
        std::ofstream(memory::SessionArchiveIndex::summaryURL(journal)) << "summary of " << command;
        advance(2s);
    }
    setSettings([](AppSettings& s) { s.memoryEnabled = false; });
    // A Claude Code pane without a journal of its own gets Claude Code's session.
    const AgentPane claude = openAgent("claude", CLIAgent::claude, repo.string());
    ASSERT_FALSE(memory().journalOf(claude.pane));
    ASSERT_TRUE(memory().restoreContext(claude.pane));
    std::string read = waitForStaged(claude);
    EXPECT_NE(read.find("summary of claude"), std::string::npos) << read;
    // An OpenCode pane has none of its own: the newest of any agent.
    const AgentPane open = openAgent("opencode", CLIAgent::openCode, repo.string());
    ASSERT_TRUE(memory().restoreContext(open.pane));
    read = waitForStaged(open);
    EXPECT_NE(read.find("summary of codex"), std::string::npos) << read;
    EXPECT_NE(read.find("Context restore from Kelvra Memory \u2014 session "), std::string::npos) << read;

    // Outside a repository there is nothing to restore.
    shown.clear();
    const AgentPane outside = openAgent("claude", CLIAgent::claude);
    EXPECT_FALSE(memory().restoreContext(outside.pane)) << fileText(outside.file);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"No recorded session to restore for this pane"});
    EXPECT_EQ(fileText(outside.file), "");
}

} // namespace
} // namespace kelvra
