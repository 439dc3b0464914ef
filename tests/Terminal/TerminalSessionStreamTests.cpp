// The session's output path fed straight through consume(), without a child: blocks, screen
// switches, synchronized output, input modes, queries and OSC commands.
#include "PtyTestSupport.h"
#include "TerminalSessionTestSupport.h"
#include "Terminal/TerminalSession.h"
#include "Terminal/TerminalSessionNotifications.h"
#include "core/DataPaths.h"
#include "support/GitRepoFixture.h"
#include "support/ManualScheduler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/ioctl.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Mode = TerminalSession::ScreenMode;

const std::string A = "\x1b]133;A\a";
const std::string B = "\x1b]133;B\a";
const std::string C = "\x1b]133;C\a";
std::string D(const std::string& code = "") { return code.empty() ? "\x1b]133;D\a" : "\x1b]133;D;" + code + "\a"; }
std::string osc(const std::string& payload) { return "\x1b]" + payload + "\a"; }

using test::outputTexts;

class SessionStream : public ::testing::Test {
protected:
    explicit SessionStream(bool native = false)
        : session(Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, native, std::nullopt) {
        scheduler = std::make_shared<test::ManualScheduler>();
        session.setScheduler(scheduler);
        session.onCommandFinished = [this](const Block& block) { finished.push_back(block); };
        session.onQueryReply = [this](const std::string& reply) { replies.push_back(reply); };
    }

    void feed(const std::string& bytes) { session.consume(std::string_view(bytes)); }
    void runCommand(const std::string& output, const std::string& code = "0") { feed(A + B + C + output + D(code)); }

    TerminalSession session;
    std::shared_ptr<test::ManualScheduler> scheduler;
    std::vector<Block> finished;
    std::vector<std::string> replies;
};

class NativeSessionStream : public SessionStream {
protected:
    NativeSessionStream() : SessionStream(true) {}
};

// A session shows a fresh grid's frame before its engine exists, and the engine it then makes
// (on output, a resize or a read) starts from the same screen. Line ids are every session's own.
TerminalGridFrame withoutLineIds(TerminalGridFrame frame) {
    for (StyledLine& line : frame.lines)
        line.id = Uuid();
    return frame;
}

class SessionBeforeOutput : public ::testing::TestWithParam<TerminalEnginePreference> {};

TEST_P(SessionBeforeOutput, ShowsAFreshGridAndMakesItsEngineOnFirstUse) {
    TerminalSession session(Uuid::random(), std::nullopt, GetParam(), false, std::nullopt);
    const TerminalGridFrame blank = session.gridFrame();
    EXPECT_EQ(blank.lines.size(), 24u);
    EXPECT_EQ(blank.columns, 80);
    EXPECT_EQ(withoutLineIds(TerminalGridFrame::fromGrid(session.grid())), withoutLineIds(blank));

    TerminalSession resized(Uuid::random(), std::nullopt, GetParam(), false, std::nullopt);
    EXPECT_NE(resized.gridFrame().lines.front().id, blank.lines.front().id);
    resized.resize(100, 30);
    EXPECT_EQ(resized.gridFrame().lines.size(), 30u);
    EXPECT_EQ(resized.gridFrame().columns, 100);
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionBeforeOutput,
                         testing::Values(TerminalEnginePreference::builtin, TerminalEnginePreference::automatic),
                         [](const auto& row) { return std::string(rawValue(row.param) == "auto" ? "automatic" : "builtin"); });

TEST_F(SessionStream, PromptAloneChangesNoBlockAndNoGeneration) {
    feed(A + "user@host $ " + B);
    EXPECT_FALSE(session.currentBlock());
    EXPECT_EQ(session.outputGeneration(), 0u);
}

struct ExitCodeRow {
    const char* name;
    std::string field;
    std::int32_t expected;
};

class SessionExitCodes : public SessionStream, public ::testing::WithParamInterface<ExitCodeRow> {};

TEST_P(SessionExitCodes, FinishedBlockCarriesCodeAndOutput) {
    feed(A + B + C + "line one\r\nline two\r\n" + GetParam().field);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].status, BlockStatus::finished(GetParam().expected));
    EXPECT_TRUE(finished[0].finishedAt);
    EXPECT_EQ(outputTexts(finished[0]), (std::vector<std::string>{"line one", "line two"}));
    EXPECT_EQ(session.blocks().size(), 1u);
    EXPECT_FALSE(session.currentBlock());
}

INSTANTIATE_TEST_SUITE_P(Codes, SessionExitCodes,
                         ::testing::Values(ExitCodeRow{"Two", "\x1b]133;D;2\a", 2},
                                           ExitCodeRow{"NoCode", "\x1b]133;D\a", 0},
                                           ExitCodeRow{"EmptyCode", "\x1b]133;D;\a", 0},
                                           ExitCodeRow{"NotANumber", "\x1b]133;D;abc\a", 0},
                                           ExitCodeRow{"Negative", "\x1b]133;D;-1\a", -1},
                                           ExitCodeRow{"TooLarge", "\x1b]133;D;99999999999\a", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionStream, NewPromptWhileRunningFinishesTheBlockWithZero) {
    feed(A + B + C + "partial\r\n" + A);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].status, BlockStatus::finished(0));
    EXPECT_EQ(outputTexts(finished[0]), std::vector<std::string>{"partial"});
}

TEST_F(SessionStream, SecondCommandStartFillsTheEmptyCommandWithoutNewBlock) {
    feed(A + B + C);
    const Uuid first = session.currentBlock()->id;
    session.submit("ls -la"); // while running: becomes the pending command
    feed(C);
    ASSERT_TRUE(session.currentBlock());
    EXPECT_EQ(session.currentBlock()->id, first);
    EXPECT_EQ(session.currentBlock()->command, "ls -la");
}

TEST_F(SessionStream, CommandReportNamesTheRunningBlock) {
    feed(A + B + C + osc("6973;E;" + QByteArray("ls -la").toBase64().toStdString()));
    EXPECT_EQ(session.currentBlock()->command, "ls -la");
    feed(osc("6973;E;bm90IGJhc2U2NA")); // unpadded: refused
    EXPECT_EQ(session.currentBlock()->command, "ls -la");
}

TEST_F(SessionStream, CancelledBlockStaysCancelledAtItsEnd) {
    feed(A + B + C + "working\r\n");
    session.cancelCurrentCommand();
    EXPECT_EQ(session.currentBlock()->status, BlockStatus::cancelled());
    feed(D("130"));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].status, BlockStatus::cancelled());
    EXPECT_TRUE(finished[0].finishedAt);
}

TEST_F(SessionStream, ClearAtPromptEmptiesTheBlocksWithoutHook) {
    runCommand("x\r\n");
    int submitted = 0;
    session.onCommandSubmitted = [&](const std::string&) { ++submitted; };
    session.submit("  clear \n");
    EXPECT_TRUE(session.blocks().empty());
    EXPECT_EQ(submitted, 0);
}

struct SwitchRow {
    const char* name;
    std::string whileRunning;
    Mode expected;
};

class SessionScreenSwitch : public SessionStream, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(SessionScreenSwitch, CursorAddressingDecidesThePresentation) {
    feed(A + B + C + GetParam().whileRunning);
    EXPECT_EQ(session.screenMode(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SessionScreenSwitch,
                         ::testing::Values(SwitchRow{"RowFive", "\x1b[5;1H", Mode::alternate},
                                           SwitchRow{"RowFiveF", "\x1b[5;1f", Mode::alternate},
                                           SwitchRow{"HomeExplicit", "\x1b[1;1H", Mode::blocks},
                                           SwitchRow{"HomeBare", "\x1b[H", Mode::blocks},
                                           SwitchRow{"DeclaredAlternate", "\x1b[?1049h", Mode::alternate},
                                           SwitchRow{"ModeQuery", "\x1b[?1049$p", Mode::blocks},
                                           SwitchRow{"ModeSave", "\x1b[?1049s", Mode::blocks},
                                           SwitchRow{"Legacy47", "\x1b[?47h", Mode::alternate}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionStream, SyntheticSwitchEndsWithTheCommandAndKeepsEarlierOutput) {
    feed(A + B + C + "before\r\n\x1b[5;1Hdrawn");
    ASSERT_EQ(session.screenMode(), Mode::alternate);
    EXPECT_EQ(session.gridFrame().lines[4].plainText().substr(0, 5), "drawn");
    feed(D("0"));
    EXPECT_EQ(session.screenMode(), Mode::blocks);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(outputTexts(finished[0]), std::vector<std::string>{"before"});
}

TEST_F(SessionStream, DeclaredAlternateScreenLastsUntilItsReset) {
    feed(A + B + C + "\x1b[?1049h\x1b[?1000h" + D("0") + A);
    EXPECT_EQ(session.screenMode(), Mode::alternate);
    feed("\x1b[?1049l");
    EXPECT_EQ(session.screenMode(), Mode::blocks);
    EXPECT_FALSE(session.mouseTrackingMode());
}

TEST_F(SessionStream, SynchronizedFrameIsHeldUntilForcedRelease) {
    feed(A + B + C + "\x1b[?2026hinside");
    EXPECT_TRUE(session.currentBlock()->outputLines.empty());
    const auto generation = session.outputGeneration();
    feed(" more");
    EXPECT_EQ(session.outputGeneration(), generation);

    scheduler->advance(249ms);
    EXPECT_TRUE(session.currentBlock()->outputLines.empty());
    scheduler->advance(1ms);
    ASSERT_EQ(outputTexts(*session.currentBlock()), std::vector<std::string>{"inside more"});
    EXPECT_EQ(session.outputGeneration(), generation + 1);
}

TEST_F(SessionStream, SynchronizedFrameEndMarkPublishesAtTheEndOfTheChunk) {
    feed(A + B + C + "\x1b[?1049h\x1b[?2026hframe");
    const auto published = session.gridGeneration();
    feed("\x1b[?2026l");
    EXPECT_NE(session.gridGeneration(), published);
    EXPECT_EQ(session.gridFrame().lines[0].plainText().substr(0, 5), "frame");
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST_F(SessionStream, MouseModesFollowSetsResetsAndFullReset) {
    feed("\x1b[?1000;1006h");
    EXPECT_EQ(session.mouseTrackingMode(), 1000);
    EXPECT_TRUE(session.mouseSGRCoordinates());
    feed("\x1b[?1002l");
    EXPECT_FALSE(session.mouseTrackingMode());
    feed("\x1b[?1003;1006h\x1b[?2004h\x1b[?1007l");
    EXPECT_TRUE(session.bracketedPasteEnabled());
    EXPECT_FALSE(session.alternateScrollEnabled());
    feed("\x1b" "c");
    EXPECT_FALSE(session.mouseTrackingMode());
    EXPECT_FALSE(session.mouseSGRCoordinates());
    EXPECT_FALSE(session.bracketedPasteEnabled());
    EXPECT_TRUE(session.alternateScrollEnabled());
}

TEST_F(NativeSessionStream, AlternateScreenResetsTheGridButNeverLeavesIt) {
    EXPECT_EQ(session.screenMode(), Mode::alternate);
    feed("shell text\x1b[?1049h\x1b[?1000h");
    EXPECT_EQ(session.grid().styledLines()[0].plainText().find("shell"), std::string::npos);
    feed("\x1b[?1049l");
    EXPECT_EQ(session.screenMode(), Mode::alternate);
    EXPECT_FALSE(session.mouseTrackingMode());
}

TEST_F(NativeSessionStream, PromptMarkDReportsTheExitCode) {
    std::vector<std::int32_t> codes;
    session.onNativeCommandExited = [&](std::int32_t code) { codes.push_back(code); };
    feed(osc("133;D;3") + osc("133;D") + osc("133;D;x"));
    EXPECT_EQ(codes, (std::vector<std::int32_t>{3, 0, 0}));
    EXPECT_TRUE(session.blocks().empty());
}

// --- Queries --------------------------------------------------------------------------------

struct QueryRow {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
};

class SessionQueries : public SessionStream, public ::testing::WithParamInterface<QueryRow> {};

TEST_P(SessionQueries, RepliesExactBytes) {
    feed(A + B + C + "\r\n\r\n" + std::string(9, 'x') + GetParam().query);
    EXPECT_EQ(replies, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SessionQueries,
    ::testing::Values(QueryRow{"Status", "\x1b[5n", {"\x1b[0n"}},
                      QueryRow{"CursorInBlock", "\x1b[6n", {"\x1b[3;10R"}},
                      QueryRow{"PrimaryAttributes", "\x1b[c", {"\x1b[?62;22c"}},
                      QueryRow{"PrimaryAttributesZero", "\x1b[0c", {"\x1b[?62;22c"}},
                      QueryRow{"SecondaryAttributes", "\x1b[>c", {"\x1b[>0;276;0c"}},
                      QueryRow{"PrivateCursorQuery", "\x1b[?6n", {}},
                      QueryRow{"OtherStatus", "\x1b[7n", {}},
                      QueryRow{"BackgroundColour", "\x1b]11;?\a", {"\x1b]11;rgb:0000/0000/0000\x1b\\"}},
                      QueryRow{"ForegroundColour", "\x1b]10;?\a", {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\"}},
                      QueryRow{"CursorColour", "\x1b]12;?\a", {"\x1b]12;rgb:ffff/ffff/ffff\x1b\\"}},
                      QueryRow{"ColourBeingSet", "\x1b]11;#123456\a", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionStream, CursorReportWithoutBlockIsHomeAndClampsToRows) {
    feed("\x1b[6n");
    feed(A + B + C + std::string(30, '\n') + "\x1b[6n");
    EXPECT_EQ(replies, (std::vector<std::string>{"\x1b[1;1R", "\x1b[24;1R"}));
}

TEST_F(SessionStream, ColourQueryUsesTheThemeColours) {
    session.queryColorProvider = [] { return std::pair(Color::fromRgb(0x102030), Color::fromRgb(0xFF8000)); };
    feed(osc("11;?") + osc("10;?"));
    EXPECT_EQ(replies, (std::vector<std::string>{"\x1b]11;rgb:ffff/8080/0000\x1b\\", "\x1b]10;rgb:1010/2020/3030\x1b\\"}));
}

// --- OSC commands ---------------------------------------------------------------------------

TEST_F(SessionStream, TitlesSetClearAndReachTheHookAsReceived) {
    std::vector<std::string> titles;
    session.onApplicationTitle = [&](const std::string& t) { titles.push_back(t); };
    feed(osc("2;vim main.cpp"));
    EXPECT_EQ(session.applicationTitle(), "vim main.cpp");
    feed(osc("0;"));
    EXPECT_FALSE(session.applicationTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"vim main.cpp", ""}));

    feed(osc("0;" + std::string(10000, 't')));
    EXPECT_EQ(session.applicationTitle()->size(), 4096u);
    feed(osc("2;agent") + A + B + C + D("0"));
    EXPECT_FALSE(session.applicationTitle()); // a finished command clears it
}

TEST_F(SessionStream, ClipboardTakesUnpaddedBase64AndIgnoresReadsAndMalformed) {
    std::vector<std::string> copied;
    session.clipboardWriter = [&](const std::string& text) { copied.push_back(text); };
    feed(osc("52;c;aGk")); // "hi" without its padding
    feed(osc("52;c;?"));
    feed(osc("52;aGk"));
    feed(osc("52;c;!!!!"));
    feed(osc("52;c;/w==")); // a lone 0xFF byte is not text
    EXPECT_EQ(copied, std::vector<std::string>{"hi"});
}

TEST_F(SessionStream, NotificationsReachTheHookAndTheApplication) {
    std::vector<std::string> bodies;
    std::vector<QString> posted;
    session.onPlainNotification = [&](const std::string& body) { bodies.push_back(body); };
    QObject receiver;
    QObject::connect(&TerminalSessionNotifications::instance(), &TerminalSessionNotifications::terminalNotification,
                     &receiver, [&](TerminalSession* from, const QString& body) {
                         EXPECT_EQ(from, &session);
                         posted.push_back(body);
                     });
    std::vector<CLIAgentEvent> events;
    session.onAgentEvent = [&](const CLIAgentEvent& event) { events.push_back(event); };

    feed(osc("9;Build finished"));
    feed(osc("777;notify;Build;Done"));
    feed(osc("777;notify;warp://cli-agent;{\"v\":1,\"agent\":\"claude\",\"event\":\"stop\"}"));
    feed(osc("777;other;x;y"));

    EXPECT_EQ(bodies, (std::vector<std::string>{"Build finished", "Done"}));
    EXPECT_EQ(posted, (std::vector<QString>{"Build finished", "Done"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, CLIAgentEventType::stop);
    EXPECT_EQ(events[0].agent, "claude");
}

TEST_F(SessionStream, WorkingDirectoryReportsFollowFileURLs) {
    test::TempDir dir;
    const std::string path = (dir.path() / "with space").string();
    std::filesystem::create_directories(path);
    std::vector<std::string> changes;
    session.onWorkingDirectoryChanged = [&](const std::string& p) { changes.push_back(p); };
    std::atomic<int> lookups{0};
    session.branchLookup = [&lookups](const std::string&) {
        ++lookups;
        return std::optional<std::string>();
    };

    const std::string url = "file://somehost" + QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
    feed(osc("7;" + url));
    feed(osc("7;" + url));
    feed(osc("7;http://example.com/elsewhere"));
    EXPECT_EQ(session.workingDirectory(), path);
    EXPECT_EQ(changes, std::vector<std::string>{path});
    EXPECT_TRUE(test::waitUntil([&] { return lookups == 2; }));
}

TEST_F(SessionStream, WorkingDirectoryReportSetsBranchOfRealRepository) {
    test::GitRepoFixture repo("main");
    repo.commitFile("a.txt", "a\n", "first");
    feed(osc("7;file://" + repo.pathString()));
    ASSERT_TRUE(test::waitUntil([&] { return session.gitBranch() == "main"; }));

    repo.git({"checkout", "--detach"});
    feed(osc("7;file://" + repo.pathString()));
    EXPECT_TRUE(test::waitUntil([&] { return session.gitBranch() == "HEAD"; }));

    test::TempDir outside;
    feed(osc("7;file://" + outside.path().string()));
    EXPECT_TRUE(test::waitUntil([&] { return !session.gitBranch(); }));
}

TEST_F(SessionStream, StaleBranchLookupIsDropped) {
    test::TempDir first, second;
    std::mutex mutex;
    std::condition_variable released;
    bool releaseFirst = false;
    std::atomic<int> done{0};
    session.branchLookup = [&, firstPath = first.path().string()](const std::string& directory) {
        if (directory == firstPath) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return releaseFirst; });
            ++done;
            return std::optional<std::string>("first-branch");
        }
        ++done;
        return std::optional<std::string>("second-branch");
    };

    feed(osc("7;file://" + first.path().string()));
    feed(osc("7;file://" + second.path().string()));
    ASSERT_TRUE(test::waitUntil([&] { return session.gitBranch() == "second-branch"; }));
    {
        std::lock_guard lock(mutex);
        releaseFirst = true;
    }
    released.notify_all();
    ASSERT_TRUE(test::waitUntil([&] { return done == 2; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(session.gitBranch(), "second-branch");
}

// --- AI chat --------------------------------------------------------------------------------

class FakeChat final : public TerminalAIChat {
public:
    std::string modelName() const override { return "test-model"; }
    Surface surface() const override { return Surface::block; }
    std::string workingDirectory() const override { return "/"; }
    bool isAwaitingReply() const override { return false; }
    bool hasEnded() const override { return ended; }
    void begin() override { writeHook("Kelvra AI banner\r\n"); }
    void abandon() override {
        if (ended)
            return;
        ended = true;
        exitHook();
    }
    bool ended = false;
};

TEST_F(SessionStream, AIChatBlockCollectsItsTextAndSkipsTheFinishedHook) {
    auto chat = std::make_shared<FakeChat>();
    chat->writeHook = [this](const QByteArray& bytes) { session.consume(bytes); };
    chat->exitHook = [this] {
        session.setAIChat(nullptr);
        session.closeAIChatBlockIfNeeded();
    };
    feed(A + B);
    session.beginAIChat(chat);
    ASSERT_TRUE(session.currentBlock());
    EXPECT_EQ(session.currentBlock()->command, "Kelvra AI");
    EXPECT_EQ(outputTexts(*session.currentBlock()), std::vector<std::string>{"Kelvra AI banner"});

    feed(C); // the user ran a command: the chat is abandoned and its block closed
    EXPECT_TRUE(chat->ended);
    ASSERT_EQ(session.blocks().size(), 1u);
    EXPECT_EQ(session.blocks()[0].command, "Kelvra AI");
    EXPECT_TRUE(finished.empty());
    ASSERT_TRUE(session.currentBlock()); // the command's own block
    EXPECT_EQ(session.currentBlock()->command, "");
}

TEST_F(SessionStream, AIChatDoesNotStartWhileACommandRuns) {
    feed(A + B + C);
    session.beginAIChat(std::make_shared<FakeChat>());
    EXPECT_FALSE(session.aiChat());
}

// --- Text and small operations --------------------------------------------------------------

Block finishedBlock(const std::vector<std::string>& lines, bool restored) {
    Block block;
    block.status = BlockStatus::finished(0);
    block.finishedAt = std::chrono::system_clock::now();
    block.isRestored = restored;
    for (const auto& text : lines)
        block.outputLines.push_back(StyledLine{StyledRun{text, TextStyle::plain()}});
    return block;
}

TEST_F(SessionStream, CopyOutputTextTakesTheLastLinesAcrossBlocks) {
    EXPECT_EQ(session.copyOutputText(), "");
    session.seedRestoredBlocks({finishedBlock({"a", "b"}, true), finishedBlock({"c"}, true)});
    feed(A + B + C + "d");
    EXPECT_EQ(session.copyOutputText(2), "c\nd");
    EXPECT_EQ(session.copyOutputText(), "a\nb\nc\nd");
    EXPECT_EQ(session.copyOutputText(0), "");
}

TEST_F(SessionStream, RestoredBlockCountStopsAtTheFirstLiveBlock) {
    session.seedRestoredBlocks({finishedBlock({}, true), finishedBlock({}, true), finishedBlock({}, false),
                                finishedBlock({}, true)});
    EXPECT_EQ(session.restoredBlockCount(), 2);
    session.seedRestoredBlocks({finishedBlock({}, true)}); // blocks exist already
    EXPECT_EQ(session.blocks().size(), 4u);
}

TEST_F(SessionStream, FullScreenTextKeepsLeadingAndDropsTrailingSpaces) {
    EXPECT_FALSE(session.fullScreenProgramText());
    feed(A + B + C + "\x1b[?1049h  indented   \r\n\x1b[3;1Hthird");
    const auto text = session.fullScreenProgramText(24);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 20), "  indented\n\nthird\n\n\n");
}

TEST_F(SessionStream, GridSelectionInsideTheViewportComesFromTheFrame) {
    feed(A + B + C + "\x1b[?1049hhello world\r\n  abc  \r\nxyz");
    EXPECT_EQ(session.gridSelectionText({{2, 2}, {0, 5}}), " world\n  abc\nxyz");
}

// --- Size -----------------------------------------------------------------------------------

// A session with its shell started, so that its size reaches a real pseudo-terminal.
class SessionResize : public ::testing::Test {
protected:
    SessionResize() : session(Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, false, std::nullopt) {
        session.start(std::nullopt, {}, {});
    }
    ~SessionResize() override {
        session.terminate();
        test::waitUntil([&] { return !session.isShellRunning(); }, 5s);
    }

    std::pair<int, int> ptySize() const {
        winsize size{};
        ::ioctl(session.pty().masterFD(), TIOCGWINSZ, &size);
        return {size.ws_col, size.ws_row};
    }
    // Another size set behind the session's back: only a resize that reaches the terminal undoes it.
    void setPtySizeBehindTheSession(int columns, int rows) {
        winsize size{};
        size.ws_col = std::uint16_t(columns);
        size.ws_row = std::uint16_t(rows);
        ASSERT_EQ(::ioctl(session.pty().masterFD(), TIOCSWINSZ, &size), 0);
    }

    TerminalSession session;
};

struct ResizeRow {
    const char* name;
    int columns, rows;
    int expectedColumns, expectedRows;
};

class SessionResizeClamps : public SessionResize, public ::testing::WithParamInterface<ResizeRow> {};

TEST_P(SessionResizeClamps, GridAndPtyGetAtLeastTwoCellsEachWay) {
    ASSERT_TRUE(session.isShellRunning());
    const ResizeRow& row = GetParam();
    session.resize(row.columns, row.rows);
    EXPECT_EQ((std::pair(session.columns(), session.rows())), (std::pair(row.expectedColumns, row.expectedRows)));
    EXPECT_EQ((std::pair(session.grid().columns(), session.grid().rows())),
              (std::pair<std::int64_t, std::int64_t>(row.expectedColumns, row.expectedRows)));
    EXPECT_EQ(ptySize(), (std::pair(row.expectedColumns, row.expectedRows)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SessionResizeClamps,
                         ::testing::Values(ResizeRow{"OneByOne", 1, 1, 2, 2},
                                           ResizeRow{"ZeroAndNegative", 0, -5, 2, 2},
                                           ResizeRow{"NarrowOnly", 1, 50, 2, 50},
                                           ResizeRow{"ShortOnly", 120, 1, 120, 2},
                                           ResizeRow{"Unclamped", 132, 43, 132, 43}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SessionResize, RepeatedSizeReachesNeitherTheGridNorThePty) {
    ASSERT_TRUE(session.isShellRunning());
    session.resize(100, 30);
    std::uint64_t published = session.gridGeneration();
    setPtySizeBehindTheSession(50, 10);
    session.resize(100, 30);
    EXPECT_EQ(session.gridGeneration(), published);
    EXPECT_EQ(ptySize(), std::pair(50, 10));

    // A size that clamps to the one the session has is a repeat too.
    session.resize(1, 1);
    published = session.gridGeneration();
    setPtySizeBehindTheSession(50, 10);
    session.resize(0, -5);
    EXPECT_EQ(session.gridGeneration(), published);
    EXPECT_EQ(ptySize(), std::pair(50, 10));

    session.resize(80, 24);
    EXPECT_NE(session.gridGeneration(), published);
    EXPECT_EQ(ptySize(), std::pair(80, 24));
}

TEST(TerminalSessionConstruction, MissingOrFileDirectoryFallsBackToHome) {
    test::TempDir dir;
    const auto file = dir.write("file.txt", "x");
    TerminalSession session(Uuid::random(), file.string(), TerminalEnginePreference::ghostty, false, std::nullopt);
    EXPECT_EQ(session.workingDirectory(), DataPaths::homeDirectory().string());
    EXPECT_EQ(session.displayWorkingDirectory(), "~");
    EXPECT_EQ(session.screenMode(), TerminalSession::ScreenMode::blocks);
}

} // namespace
} // namespace kelvra
