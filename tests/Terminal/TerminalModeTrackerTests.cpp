// The mode tracker fed parsed sequences; its forced release runs on a manual scheduler.
#include "Terminal/TerminalModeTracker.h"

#include "TerminalFeed.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Effect = TerminalModeTracker::Effect;

// Hands the tracker what the session hands it: DEC private modes and full resets.
struct TrackerSink {
    TerminalModeTracker& tracker;
    std::vector<Effect> effects;

    void handle(const AnsiToken& token) {
        if (token.kind == AnsiToken::Kind::csi && token.isPrivate)
            effects.push_back(tracker.handlePrivateMode(token));
        else if (token.kind == AnsiToken::Kind::esc && token.final == U'c')
            tracker.handleFullReset();
    }
};

class ModeTrackerTest : public ::testing::Test {
public:
    std::vector<Effect> feed(const std::string& bytes) {
        TrackerSink sink{tracker, {}};
        test::feed(sink, bytes);
        return sink.effects;
    }

    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    int forcedReleases = 0;
    TerminalModeTracker tracker{[this] { ++forcedReleases; }, scheduler};
};

struct TrackedModes {
    bool bracketedPaste = false;
    std::optional<int> mouseTracking = std::nullopt;
    bool sgrCoordinates = false;
    bool alternateScroll = true;
    bool applicationCursorKeys = false;
    bool declaredAlternateScreen = false;
    bool operator==(const TrackedModes&) const = default;
};

void PrintTo(const TrackedModes& m, std::ostream* out) {
    *out << "{paste " << m.bracketedPaste << ", mouse " << m.mouseTracking.value_or(0) << ", sgr " << m.sgrCoordinates
         << ", altScroll " << m.alternateScroll << ", decckm " << m.applicationCursorKeys << ", altScreen "
         << m.declaredAlternateScreen << "}";
}

TrackedModes modesOf(const TerminalModeTracker& t) {
    return {t.bracketedPasteEnabled(), t.mouseTrackingMode(), t.mouseSGRCoordinates(),
            t.alternateScrollEnabled(), t.applicationCursorKeys(), t.declaredAlternateScreen()};
}

struct ModesRow {
    const char* name;
    std::string stream;
    TrackedModes expected;
};

class ModeTrackerModes : public ModeTrackerTest, public ::testing::WithParamInterface<ModesRow> {};

TEST_P(ModeTrackerModes, StreamLeavesTheModes) {
    feed(GetParam().stream);
    EXPECT_EQ(modesOf(tracker), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ModeTrackerModes,
    ::testing::Values(
        ModesRow{"NothingSet", "", {}},
        ModesRow{"TrackingWithSgrInOneSequence", "\x1b[?1000;1006h", {.mouseTracking = 1000, .sgrCoordinates = true}},
        ModesRow{"LaterTrackingModeReplaces", "\x1b[?1000h\x1b[?1003h", {.mouseTracking = 1003}},
        ModesRow{"ResetOfAnyTrackingModeStopsReports", "\x1b[?1000h\x1b[?1002l", {}},
        ModesRow{"BracketedPaste", "\x1b[?2004h", {.bracketedPaste = true}},
        ModesRow{"AlternateScrollOff", "\x1b[?1007l", {.alternateScroll = false}},
        ModesRow{"ApplicationCursorKeys", "\x1b[?1h", {.applicationCursorKeys = true}},
        ModesRow{"QueryAndSaveChangeNothing", "\x1b[?2004$p\x1b[?1000s\x1b[?1049$p", {}},
        ModesRow{"FullResetRestoresTheInputModes", "\x1b[?1000;1006h\x1b[?2004h\x1b[?1007l\x1b[?1h\x1b" "c", {}},
        ModesRow{"DeclaredAlternateScreen", "\x1b[?1049h\x1b[?1000h", {.mouseTracking = 1000, .declaredAlternateScreen = true}},
        ModesRow{"LeavingTheAlternateScreenResetsTheMouse",
                 "\x1b[?2004h\x1b[?47h\x1b[?1002;1006h\x1b[?1007l\x1b[?47l", {.bracketedPaste = true}}),
    [](const auto& row) { return std::string(row.param.name); });

struct EffectRow {
    const char* name;
    std::string sequence;
    Effect expected;
};

class ModeTrackerEffects : public ModeTrackerTest, public ::testing::WithParamInterface<EffectRow> {};

TEST_P(ModeTrackerEffects, SequenceGoesOnOnlyWhenNotKeptHere) {
    EXPECT_EQ(feed(GetParam().sequence), std::vector<Effect>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ModeTrackerEffects,
    ::testing::Values(EffectRow{"CursorVisibilityGoesToTheGrid", "\x1b[?25l", Effect::passOn},
                      EffectRow{"CursorKeysAlsoGoToTheGrid", "\x1b[?1h", Effect::passOn},
                      EffectRow{"ModeQueryGoesToTheGrid", "\x1b[?1049$p", Effect::passOn},
                      EffectRow{"Enter1049", "\x1b[?1049h", Effect::alternateScreenEntered},
                      EffectRow{"Enter1047", "\x1b[?1047h", Effect::alternateScreenEntered},
                      EffectRow{"Leave47", "\x1b[?47l", Effect::alternateScreenLeft},
                      EffectRow{"BracketedPaste", "\x1b[?2004h", Effect::consumed},
                      EffectRow{"SgrCoordinatesAlone", "\x1b[?1006h", Effect::consumed},
                      EffectRow{"TrackingAfterAnotherMode", "\x1b[?25;1000h", Effect::consumed},
                      EffectRow{"AlternateScrollAnywhere", "\x1b[?12;1007l", Effect::consumed},
                      EffectRow{"SynchronizedOutput", "\x1b[?2026h", Effect::consumed}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ModeTrackerTest, OpenFrameIsReleasedAtTheLimitFromItsFirstStart) {
    feed("\x1b[?2026h");
    EXPECT_TRUE(tracker.synchronizedOutput());
    scheduler->advance(200ms);
    feed("\x1b[?2026h"); // already open: the limit still counts from the first start
    scheduler->advance(TerminalModeTracker::kSynchronizedOutputLimit - 200ms - 1ms);
    EXPECT_TRUE(tracker.synchronizedOutput());
    EXPECT_EQ(forcedReleases, 0);
    scheduler->advance(1ms);
    EXPECT_FALSE(tracker.synchronizedOutput());
    EXPECT_EQ(forcedReleases, 1);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

struct FrameEndRow {
    const char* name;
    std::function<void(ModeTrackerTest&)> end;
};

class ModeTrackerFrameEnds : public ModeTrackerTest, public ::testing::WithParamInterface<FrameEndRow> {};

TEST_P(ModeTrackerFrameEnds, EndedFrameNeedsNoForcedRelease) {
    feed("\x1b[?2026h");
    GetParam().end(*this);
    EXPECT_FALSE(tracker.synchronizedOutput());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(1s);
    EXPECT_EQ(forcedReleases, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ModeTrackerFrameEnds,
    ::testing::Values(FrameEndRow{"EndMark", [](ModeTrackerTest& test) { test.feed("\x1b[?2026l"); }},
                      FrameEndRow{"PromptMark", [](ModeTrackerTest& test) { test.tracker.endSynchronizedOutput(); }}),
    [](const auto& row) { return std::string(row.param.name); });

struct AddressRow {
    const char* name;
    std::string sequence;
    bool belowFirstRow;
};

class ModeTrackerAddressing : public ::testing::TestWithParam<AddressRow> {};

TEST_P(ModeTrackerAddressing, OnlyPlainCursorPositionsBelowRowOneCount) {
    std::vector<bool> seen;
    AnsiParser parser;
    parser.feed(GetParam().sequence,
                [&](const AnsiToken& token) { seen.push_back(TerminalModeTracker::addressesBelowFirstRow(token)); });
    EXPECT_EQ(seen, std::vector<bool>{GetParam().belowFirstRow});
}

INSTANTIATE_TEST_SUITE_P(Sequences, ModeTrackerAddressing,
                         ::testing::Values(AddressRow{"RowTwo", "\x1b[2H", true},
                                           AddressRow{"RowFiveColumnOne", "\x1b[5;1H", true},
                                           AddressRow{"HorizontalVerticalPosition", "\x1b[5;1f", true},
                                           AddressRow{"Home", "\x1b[H", false},
                                           AddressRow{"RowOne", "\x1b[1;40H", false},
                                           AddressRow{"Private", "\x1b[?5H", false},
                                           AddressRow{"WithIntermediate", "\x1b[5 H", false},
                                           AddressRow{"CursorDown", "\x1b[5B", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
