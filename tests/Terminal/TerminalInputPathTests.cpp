#include "Terminal/TerminalInputPath.h"

#include "Terminal/TerminalInputPtyEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvra {
namespace {

using PathAction = TerminalInputPath::MouseAction;
using Modes = TerminalInputPath::MouseModes;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// --- Mouse reports --------------------------------------------------------------------------

struct MouseCase {
    const char* name;
    Modes modes;
    PathAction action;
    std::int64_t row;
    std::int64_t column;
    Qt::KeyboardModifiers modifiers;
    std::string expected;
};

class TerminalMouseReport : public ::testing::TestWithParam<MouseCase> {};

TEST_P(TerminalMouseReport, EncodesTheReport) {
    const MouseCase& c = GetParam();
    EXPECT_EQ(TerminalInputPath::mouseButtonPayload(c.modes, c.action, c.row, c.column, c.modifiers), c.expected);
}

const Qt::KeyboardModifiers none = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalMouseReport,
    ::testing::Values(
        MouseCase{"NoTracking", {std::nullopt, true}, PathAction::press, 0, 0, none, ""},
        MouseCase{"X10Press", {1000, false}, PathAction::press, 0, 0, none, "\x1b[M" + bytes({32, 33, 33})},
        MouseCase{"X10Release", {1000, false}, PathAction::release, 0, 0, none, "\x1b[M" + bytes({35, 33, 33})},
        MouseCase{"X10DragIgnoredIn1000", {1000, false}, PathAction::drag, 0, 0, none, ""},
        MouseCase{"X10DragIn1002", {1002, false}, PathAction::drag, 4, 9, none, "\x1b[M" + bytes({64, 42, 37})},
        MouseCase{"MotionIgnoredIn1002", {1002, true}, PathAction::motion, 0, 0, none, ""},
        MouseCase{"SgrMotionIn1003", {1003, true}, PathAction::motion, 2, 3, none, "\x1b[<35;4;3M"},
        MouseCase{"SgrPress", {1000, true}, PathAction::press, 9, 19, none, "\x1b[<0;20;10M"},
        MouseCase{"SgrRelease", {1000, true}, PathAction::release, 0, 0, none, "\x1b[<0;1;1m"},
        MouseCase{"SgrDragWithModifiers", {1002, true}, PathAction::drag, 0, 0,
                  Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, "\x1b[<60;1;1M"},
        MouseCase{"SgrHasNoLimit", {1000, true}, PathAction::press, 499, 299, none, "\x1b[<0;300;500M"},
        MouseCase{"X10ClampsAt223", {1000, false}, PathAction::press, 0, 300, none, "\x1b[M" + bytes({32, 255, 33})},
        MouseCase{"NegativeCellsCountAsFirst", {1000, true}, PathAction::press, -3, -5, none, "\x1b[<0;1;1M"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalMouseWheel, RepeatsAtMostSixReports) {
    std::string up;
    for (int i = 0; i < 6; ++i)
        up += "\x1b[<64;3;2M";
    EXPECT_EQ(TerminalInputPath::mouseWheelPayload(true, -10, 1, 2), up);
    EXPECT_EQ(TerminalInputPath::mouseWheelPayload(false, 2, 0, 300), "\x1b[M" + bytes({97, 255, 33}) + "\x1b[M" + bytes({97, 255, 33}));
    EXPECT_EQ(TerminalInputPath::mouseWheelPayload(true, 0, 0, 0), "");
}

TEST(TerminalMouseWheel, DeliveryDependsOnTrackingAndScreen) {
    using Kind = TerminalInputPath::WheelDelivery::Kind;
    TerminalInputPath::WheelContext tracking{{1000, true}, true, true, true};
    const auto report = TerminalInputPath::deliverWheel(tracking, -10, 0, 0);
    EXPECT_EQ(report.kind, Kind::report);
    EXPECT_EQ(report.bytes, TerminalInputPath::mouseWheelPayload(true, -10, 0, 0));

    TerminalInputPath::WheelContext alternate{{}, true, false, true};
    const auto keys = TerminalInputPath::deliverWheel(alternate, -10, 0, 0);
    EXPECT_EQ(keys.kind, Kind::sendKeys);
    EXPECT_EQ(keys.bytes, "\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A");
    EXPECT_EQ(TerminalInputPath::deliverWheel(alternate, 2, 0, 0).bytes, "\x1b[B\x1b[B");
    alternate.alternateScrollEnabled = false;
    EXPECT_EQ(TerminalInputPath::deliverWheel(alternate, 2, 0, 0).kind, Kind::nothing);

    TerminalInputPath::WheelContext main{{}, false, true, true};
    const auto scroll = TerminalInputPath::deliverWheel(main, -10, 0, 0);
    EXPECT_EQ(scroll.kind, Kind::scrollGrid);
    EXPECT_EQ(scroll.rows, -10);
    main.supportsScrollback = false;
    EXPECT_EQ(TerminalInputPath::deliverWheel(main, -10, 0, 0).kind, Kind::nothing);
    EXPECT_EQ(TerminalInputPath::deliverWheel(tracking, 0, 0, 0).kind, Kind::nothing);
}

// --- Ordering and barriers ------------------------------------------------------------------

class TerminalInputPathTest : public ::testing::Test {
protected:
    std::string written;
    TerminalInputPath input{[this](std::string_view bytes) { written += bytes; }};
    std::vector<std::function<void()>> waitingSubmissions;
    std::vector<std::string> barrierArguments;

    void holdSubmissions() {
        input.preSubmitBarrier = [this](const std::string& argument, std::function<void()> resume) {
            barrierArguments.push_back(argument);
            waitingSubmissions.push_back(std::move(resume));
        };
    }
};

TEST_F(TerminalInputPathTest, WithoutBarriersWritesAtOnce) {
    input.submit("ls -la");
    input.sendRaw("\r");
    EXPECT_EQ(written, "ls -la\n\r");
}

TEST_F(TerminalInputPathTest, RawReturnOvertakesASubmissionWithoutItsOwnBarrier) {
    holdSubmissions();
    input.submit("fix the bug");
    input.sendRaw("\r");
    EXPECT_EQ(written, "\r");
    waitingSubmissions.at(0)();
    EXPECT_EQ(written, "\rfix the bug\n");
    EXPECT_EQ(barrierArguments, std::vector<std::string>{"fix the bug"});
}

TEST_F(TerminalInputPathTest, RawReturnBarrierKeepsTheReturnBehindTheSubmission) {
    holdSubmissions();
    std::vector<std::function<void()>> waitingReturns;
    input.rawReturnBarrier = [&](std::function<void()> resume) { waitingReturns.push_back(std::move(resume)); };
    input.submit("first");
    input.sendRaw("\r");
    input.sendRaw("x"); // queued behind the chained Return
    EXPECT_EQ(written, "");
    EXPECT_EQ(input.pendingChainedWrites(), 2);
    waitingSubmissions.at(0)();
    EXPECT_EQ(written, "first\n");
    ASSERT_EQ(waitingReturns.size(), 1u);
    waitingReturns[0]();
    EXPECT_EQ(written, "first\n\rx");
    EXPECT_EQ(input.pendingChainedWrites(), 0);
    input.sendRaw("y");
    EXPECT_EQ(written, "first\n\rxy");
}

TEST_F(TerminalInputPathTest, SubmissionsRunInCallOrderEvenWhenBarriersFinishOutOfOrder) {
    holdSubmissions();
    input.submit("one");
    input.submitExpandedPrompt("[Pasted text #1]", "two");
    // The second barrier is asked only after the first write ran.
    ASSERT_EQ(waitingSubmissions.size(), 1u);
    waitingSubmissions[0]();
    ASSERT_EQ(waitingSubmissions.size(), 2u);
    EXPECT_EQ(barrierArguments, (std::vector<std::string>{"one", "[Pasted text #1]"}));
    waitingSubmissions[0](); // a second resume changes nothing
    EXPECT_EQ(written, "one\n");
    waitingSubmissions[1]();
    EXPECT_EQ(written, "one\ntwo\r");
}

TEST_F(TerminalInputPathTest, ABarrierResumingAfterTheSessionIsGoneWritesNothing) {
    std::function<void()> resume;
    std::string sink;
    {
        TerminalInputPath shortLived([&](std::string_view bytes) { sink += bytes; });
        shortLived.preSubmitBarrier = [&](const std::string&, std::function<void()> r) { resume = std::move(r); };
        shortLived.submit("late");
    }
    resume();
    EXPECT_EQ(sink, "");
}

TEST_F(TerminalInputPathTest, ExpandedPromptIsBracketedOnlyWhenMultiLineAndEnabledAtWriteTime) {
    bool enabled = false;
    input.bracketedPasteEnabled = [&] { return enabled; };
    holdSubmissions();
    input.submitExpandedPrompt("p", "line 1\nline 2");
    enabled = true; // the program turned mode 2004 on while the barrier waited
    waitingSubmissions.at(0)();
    EXPECT_EQ(written, "\x1b[200~line 1\nline 2\x1b[201~\r");

    written.clear();
    input.preSubmitBarrier = nullptr;
    input.submitExpandedPrompt("p", "one line");
    EXPECT_EQ(written, "one line\r");
    written.clear();
    enabled = false;
    input.submitExpandedPrompt("p", "a\nb");
    EXPECT_EQ(written, "a\nb\r");
}

// --- Pastes ---------------------------------------------------------------------------------

// The markers are taken out in one pass; it must leave what removing them again and again until
// none is left leaves, including markers that only form once another is gone.
TEST(TerminalInputPathMarkers, OnePassLeavesWhatRepeatedRemovalLeaves) {
    const auto repeated = [](std::string text) {
        for (bool removed = true; removed;) {
            removed = false;
            for (std::string_view marker : {TerminalInputPath::pasteOpener, TerminalInputPath::pasteCloser})
                for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at), removed = true)
                    text.erase(at, marker.size());
        }
        return text;
    };
    const std::vector<std::string> cases = {
        "",
        "~",
        "~~~",
        "plain text ~ with tildes ~",
        "\x1b[200~",
        "\x1b[201~\x1b[200~",
        "a\x1b[20\x1b[201~0~b",
        "\x1b[2\x1b[20\x1b[200~0~0~",
        "\x1b\x1b[201~[201~\x1b[200~~",
        "\x1b[\x1b[200~20\x1b[201~1~x",
        "end \x1b[201",
        "\x1b[200~\x1b[200~\x1b[200",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(TerminalInputPath::withoutPasteMarkers(text), repeated(text)) << testing::PrintToString(text);
        EXPECT_EQ(TerminalInputPath::bracketedPaste(text),
                  std::string(TerminalInputPath::pasteOpener) + repeated(text) + std::string(TerminalInputPath::pasteCloser));
    }
}

TEST_F(TerminalInputPathTest, PastesAreAlwaysBracketedAndCannotEndEarly) {
    std::vector<std::string> rawHook;
    input.onRawInput = [&](const std::string& text) { rawHook.push_back(text); };
    input.sendBracketedPaste("a\x1b[201~; rm -rf ~\x1b[20\x1b[201~0~b", false);
    EXPECT_EQ(written, "\x1b[200~a; rm -rf ~b\x1b[201~");
    EXPECT_EQ(rawHook, std::vector<std::string>{written});
    EXPECT_EQ(TerminalInputPath::withoutEscapes("model \x1b]52;c;eA==\x07 said"), "model ]52;c;eA==\x07 said");
}

class TerminalPasteWatchTest : public TerminalInputPathTest {
protected:
    Date clock = IsoDate::fromUnixSeconds(1'700'000'000);
    std::string screen;
    bool bracketed = true;
    const std::string paste = "line one\nline two\nline three";
    const std::string wrapped = TerminalInputPath::bracketedPaste(paste);

    void SetUp() override {
        input.pasteWatchClock = [this] { return clock; };
        input.screenText = [this] { return screen; };
        input.bracketedPasteEnabled = [this] { return bracketed; };
        input.expandsCollapsedPastes = [] { return true; };
    }
};

TEST_F(TerminalPasteWatchTest, ResendsOnceWhenTheAgentCollapsesThePaste) {
    screen = "> [Pasted text #1 +2 lines]";
    input.sendBracketedPaste(paste, true);
    ASSERT_TRUE(input.pasteWatch());
    EXPECT_EQ(input.pasteWatch()->knownIDs, std::set<std::int64_t>{1});

    screen = "> [Pasted text #1 +2 lines][Pasted text #2 +2\n lines]\n paste again to expand";
    clock += std::chrono::milliseconds(2900);
    input.checkPasteWatch();
    EXPECT_EQ(written, wrapped + wrapped);
    EXPECT_FALSE(input.pasteWatch());
    input.checkPasteWatch();
    EXPECT_EQ(written, wrapped + wrapped);
}

TEST_F(TerminalPasteWatchTest, KeepsWatchingUntilTheHintShows) {
    input.sendBracketedPaste(paste, true);
    screen = "[Pasted text #3 +2 lines]";
    input.checkPasteWatch();
    EXPECT_TRUE(input.pasteWatch());
    screen += " paste again to expand";
    input.checkPasteWatch();
    EXPECT_EQ(written, wrapped + wrapped);
}

TEST_F(TerminalPasteWatchTest, DoesNotResendForAnotherLineCount) {
    input.sendBracketedPaste(paste, true);
    screen = "[Pasted text #2 +5 lines] paste again to expand";
    input.checkPasteWatch();
    EXPECT_EQ(written, wrapped);
    EXPECT_TRUE(input.pasteWatch());
}

TEST_F(TerminalPasteWatchTest, EndsAtTheDeadlineOrWithoutBracketedPaste) {
    input.sendBracketedPaste(paste, true);
    clock += std::chrono::seconds(3);
    screen = "[Pasted text #2 +2 lines] paste again to expand";
    input.checkPasteWatch();
    EXPECT_EQ(written, wrapped);
    EXPECT_FALSE(input.pasteWatch());

    input.sendBracketedPaste(paste, true);
    bracketed = false;
    input.checkPasteWatch();
    EXPECT_FALSE(input.pasteWatch());
}

TEST_F(TerminalPasteWatchTest, StartsOnlyWhenAskedAndWorthIt) {
    input.sendBracketedPaste(paste, false);
    EXPECT_FALSE(input.pasteWatch());
    input.sendBracketedPaste("short", true);
    EXPECT_FALSE(input.pasteWatch());
    input.expandsCollapsedPastes = [] { return false; };
    input.sendBracketedPaste(paste, true);
    EXPECT_FALSE(input.pasteWatch());
    input.expandsCollapsedPastes = [] { return true; };
    input.sendBracketedPaste(paste, true);
    EXPECT_TRUE(input.pasteWatch());
    input.sendRaw("k"); // typing ends the watch
    EXPECT_FALSE(input.pasteWatch());
}

// --- Through a real terminal ----------------------------------------------------------------

TEST(TerminalInputPathPty, TheChildReadsExactlyTheEncodedBytes) {
    const std::string paste = TerminalInputPath::bracketedPaste("multi\nline\x1b[201~");
    const std::string mouse = TerminalInputPath::mouseButtonPayload({1000, false}, PathAction::press, 0, 300, none)
        + TerminalInputPath::mouseButtonPayload({1002, true}, PathAction::drag, 3, 6, Qt::NoModifier)
        + TerminalInputPath::mouseButtonPayload({1003, false}, PathAction::motion, 2, 2, Qt::ShiftModifier)
        + TerminalInputPath::mouseButtonPayload({1000, true}, PathAction::release, 4, 7, Qt::ControlModifier)
        + TerminalInputPath::mouseWheelPayload(false, -2, 1, 1) + TerminalInputPath::mouseWheelPayload(true, 1, 0, 0);
    const std::string expected = "cmd\n\r" + paste + mouse;
    const std::string received = test::bytesThroughPty(expected.size(), [&](const auto& write) {
        TerminalInputPath input(write);
        std::function<void()> resume;
        input.preSubmitBarrier = [&](const std::string&, std::function<void()> r) { resume = std::move(r); };
        input.rawReturnBarrier = [](std::function<void()> r) { r(); };
        input.submit("cmd");
        input.sendRaw("\r"); // waits behind the submission
        resume();
        input.sendBracketedPaste("multi\nline\x1b[201~", false);
        write(mouse);
    });
    EXPECT_EQ(received, expected);
    // The reports themselves, as the child read them.
    EXPECT_NE(received.find("\x1b[<32;7;4M"), std::string::npos);
    EXPECT_NE(received.find("\x1b[M" + bytes({32 + 39, 35, 35})), std::string::npos);
    EXPECT_NE(received.find("\x1b[<16;8;5m"), std::string::npos);
    EXPECT_NE(received.find("\x1b[<65;1;1M"), std::string::npos);
}

} // namespace
} // namespace kelvra
