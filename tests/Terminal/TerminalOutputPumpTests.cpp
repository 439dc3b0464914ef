// The output pump with recording hooks: turns run when the test says, so what each turn parses
// and publishes is exact.
#include "Terminal/TerminalOutputPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

class OutputPumpTest : public ::testing::Test {
protected:
    OutputPumpTest()
        : pump({[this](std::string_view bytes) { parse(bytes); },
                [this] {
                    events.push_back("publish");
                    publishedAt.push_back(now);
                    // What the publication costs the main thread afterwards: its layout and paint.
                    now += drawingPerPublication;
                    work += drawingPerPublication;
                },
                [this](std::chrono::microseconds delay) {
                    if (delay > 0us)
                        deferredTurns.push_back(delay);
                    else
                        ++turnsRequested;
                },
                [this](bool paused) { pauses.push_back(paused); }}) {
        pump.setClock([this] { return now; });
        pump.setWorkClock([this] { return work; });
    }

    virtual void parse(std::string_view bytes) {
        parsed.emplace_back(bytes);
        events.push_back("parse " + std::string(bytes));
        now += parseTimePerSlice;
        work += parseTimePerSlice;
    }

    long publications() const { return long(std::count(events.begin(), events.end(), "publish")); }

    void runOneTurn() {
        --turnsRequested;
        pump.runTurn();
        now += timePerTurn;
    }

    // Runs the turns the pump asks for, one after another, until it asks for none; the sizes of
    // the slices each turn parsed.
    std::vector<std::vector<std::size_t>> runRequestedTurns() {
        std::vector<std::vector<std::size_t>> turns;
        while (turnsRequested > 0) {
            --turnsRequested;
            parsed.clear();
            pump.runTurn();
            now += timePerTurn;
            std::vector<std::size_t>& sizes = turns.emplace_back();
            for (const std::string& slice : parsed)
                sizes.push_back(slice.size());
        }
        return turns;
    }

    TerminalOutputPump pump;
    std::chrono::steady_clock::time_point now;
    // A display refresh per turn unless a test says otherwise.
    std::chrono::milliseconds timePerTurn = TerminalOutputPump::kPublishInterval;
    // The main thread's processor time; still unless a test gives parsing or drawing a cost.
    std::chrono::nanoseconds work{};
    std::chrono::milliseconds parseTimePerSlice{0};
    std::chrono::milliseconds drawingPerPublication{0};
    std::vector<std::chrono::microseconds> deferredTurns;
    std::vector<std::chrono::steady_clock::time_point> publishedAt;
    std::vector<std::string> parsed;
    std::vector<std::string> events;
    int turnsRequested = 0;
    std::vector<bool> pauses;
};

TEST_F(OutputPumpTest, ChildOutputWaitsForOneTurnThatTakesEveryChunk) {
    pump.receive("one ");
    pump.receive("two");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(turnsRequested, 1);
    runRequestedTurns();
    EXPECT_EQ(events, (std::vector<std::string>{"parse one ", "parse two", "publish"}));
    EXPECT_EQ(pauses, std::vector<bool>{false});
}

struct SlicingRow {
    const char* name;
    std::vector<std::size_t> chunks;
    std::chrono::microseconds budget;
    std::vector<std::vector<std::size_t>> turns; // slice sizes per turn
};

class OutputPumpSlicing : public OutputPumpTest, public ::testing::WithParamInterface<SlicingRow> {};

TEST_P(OutputPumpSlicing, EachTurnParsesWithinItsBudgetAndPublishesOnce) {
    pump.setTurnBudget(GetParam().budget);
    for (const std::size_t size : GetParam().chunks)
        pump.receive(QByteArray(qsizetype(size), 'x'));
    EXPECT_EQ(runRequestedTurns(), GetParam().turns);
    EXPECT_EQ(std::count(events.begin(), events.end(), "publish"), std::ptrdiff_t(GetParam().turns.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Turns, OutputPumpSlicing,
    ::testing::Values(
        SlicingRow{"NoBudgetParsesOneSliceATurn", {10000}, 0us, {{4096}, {4096}, {1808}}},
        SlicingRow{"SlicesNeverSpanTwoChunks", {100, 5000}, 0us, {{100}, {4096}, {904}}},
        SlicingRow{"AmpleTimeStopsAtTheSizeCap", {80000}, 1h,
                   {std::vector<std::size_t>(16, 4096), {4096, 4096, 4096, 2176}}},
        SlicingRow{"TheSliceThatCrossesTheCapIsTheLast", std::vector<std::size_t>(40, 2000), 1h,
                   {std::vector<std::size_t>(33, 2000), std::vector<std::size_t>(7, 2000)}}),
    [](const auto& row) { return std::string(row.param.name); });

// A flood publishes on its first turn, then once a display refresh has passed, and always on the
// turn that catches up.
struct PublicationRow {
    const char* name;
    std::chrono::milliseconds timePerTurn;
    std::vector<int> publishingTurns; // of the six turns 20,000 bytes take at one slice a turn
};

class OutputPumpPublication : public OutputPumpTest, public ::testing::WithParamInterface<PublicationRow> {};

TEST_P(OutputPumpPublication, FloodPublishesAtMostOncePerRefresh) {
    timePerTurn = GetParam().timePerTurn;
    pump.setTurnBudget(0us);
    pump.receive(QByteArray(20000, 'x'));
    std::vector<int> publishing;
    for (int turn = 0; turnsRequested > 0; ++turn) {
        const auto before = std::count(events.begin(), events.end(), "publish");
        runOneTurn();
        if (std::count(events.begin(), events.end(), "publish") > before)
            publishing.push_back(turn);
    }
    EXPECT_EQ(publishing, GetParam().publishingTurns);
}

INSTANTIATE_TEST_SUITE_P(Refreshes, OutputPumpPublication,
                         ::testing::Values(PublicationRow{"ClockStill", 0ms, {0, 4}},
                                           PublicationRow{"TurnsOfTenMilliseconds", 10ms, {0, 2, 4}},
                                           PublicationRow{"TurnsOfARefresh", 16ms, {0, 1, 2, 3, 4}}),
                         [](const auto& row) { return std::string(row.param.name); });

// A flood whose publications cost the main thread drawing time afterwards: publications are
// spaced so that drawing takes at most its share of the time, no closer than a refresh and no
// further apart than the longest interval; the tail left when the flood catches up is published by
// a turn asked for when it falls due.
struct SpacingRow {
    const char* name;
    std::chrono::milliseconds drawing;
    std::chrono::milliseconds spacing;
};

class OutputPumpSpacing : public OutputPumpTest, public ::testing::WithParamInterface<SpacingRow> {};

TEST_P(OutputPumpSpacing, PublicationsLeaveTheParsingMostOfTheTime) {
    drawingPerPublication = GetParam().drawing;
    parseTimePerSlice = 2ms;
    pump.setTurnBudget(0us);
    constexpr int slices = 400; // 800 ms of parsing
    pump.receive(QByteArray(slices * qsizetype(TerminalOutputPump::kSliceBytes), 'x'));
    int deferredRun = 0;
    while (turnsRequested > 0 || !deferredTurns.empty()) {
        if (turnsRequested > 0) {
            --turnsRequested;
        } else {
            now += deferredTurns.front();
            deferredTurns.erase(deferredTurns.begin());
            ++deferredRun;
        }
        pump.runTurn();
    }
    ASSERT_EQ(events.back(), "publish");
    ASSERT_GE(publishedAt.size(), 3u);
    const std::chrono::milliseconds spacing = GetParam().spacing;
    // Every gap but the tail's is the spacing, give or take the one slice that crosses it.
    for (std::size_t i = 1; i + 1 < publishedAt.size(); ++i) {
        EXPECT_GE(publishedAt[i] - publishedAt[i - 1], spacing) << "publication " << i;
        EXPECT_LT(publishedAt[i] - publishedAt[i - 1], spacing + parseTimePerSlice) << "publication " << i;
    }
    // The tail, caught up before the spacing has passed, is published when it has: by a turn asked
    // for then, when drawing costs; at once when it does not.
    const auto tail = publishedAt.back() - publishedAt[publishedAt.size() - 2];
    if (GetParam().drawing > 0ms) {
        EXPECT_EQ(tail, spacing);
        EXPECT_EQ(deferredRun, 1);
    } else {
        EXPECT_LE(tail, spacing);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawing, OutputPumpSpacing,
                         ::testing::Values(SpacingRow{"Cheap", 0ms, TerminalOutputPump::kPublishInterval},
                                           SpacingRow{"LongerThanARefresh", 40ms, 200ms},
                                           SpacingRow{"Costly", 100ms, TerminalOutputPump::kLongestPublishInterval}),
                         [](const auto& row) { return std::string(row.param.name); });

// Typing: each echo reaches a quiet pane on its own and is shown by the turn that parses it, however
// much the last publication cost and however soon after it the key came.
TEST_F(OutputPumpTest, SmallOutputOfAQuietPanePublishesInTheTurnThatParsesIt) {
    drawingPerPublication = 40ms;
    parseTimePerSlice = 0ms;
    for (const char* echo : {"l", "s", "\r\n"}) {
        pump.receive(echo);
        ASSERT_EQ(turnsRequested, 1);
        events.clear();
        runOneTurn();
        EXPECT_EQ(events, (std::vector<std::string>{"parse " + std::string(echo), "publish"}));
        now += 1ms;
    }
    EXPECT_TRUE(deferredTurns.empty());
}

TEST_F(OutputPumpTest, OutputAfterAQuietSpellPublishesAtOnce) {
    timePerTurn = 0ms;
    pump.receive("first");
    runRequestedTurns();
    pump.receive("second");
    runRequestedTurns();
    EXPECT_EQ(std::count(events.begin(), events.end(), "publish"), 2);
}

TEST_F(OutputPumpTest, ReadingPausesWhileFarBehindAndResumesOnceCaughtUp) {
    pump.setTurnBudget(0us);
    const std::size_t total = TerminalOutputPump::kReadAheadLimit + 11 * TerminalOutputPump::kSliceBytes;
    for (std::size_t sent = 0; sent < total; sent += 65536)
        pump.receive(QByteArray(qsizetype(std::min<std::size_t>(65536, total - sent)), 'x'));
    runRequestedTurns();
    // Eleven turns leave the limit or more behind; the twelfth takes it below.
    ASSERT_GT(pauses.size(), 12u);
    EXPECT_EQ(std::count(pauses.begin(), pauses.begin() + 11, true), 11);
    EXPECT_TRUE(std::none_of(pauses.begin() + 11, pauses.end(), [](bool paused) { return paused; }));
}

TEST_F(OutputPumpTest, ConsumedTextIsShownAtOnceUnlessChildOutputWaits) {
    pump.consume("alone");
    EXPECT_EQ(events, (std::vector<std::string>{"parse alone", "publish"}));
    events.clear();

    pump.receive("child");
    pump.consume("chat");
    EXPECT_TRUE(events.empty());
    runRequestedTurns();
    EXPECT_EQ(events, (std::vector<std::string>{"parse child", "parse chat", "publish"}));
}

class ReentrantOutputPumpTest : public OutputPumpTest {
protected:
    void parse(std::string_view bytes) override {
        OutputPumpTest::parse(bytes);
        if (bytes == "ask")
            pump.consume("answer"); // what a hook writes back while its trigger is parsed
    }
};

TEST_F(ReentrantOutputPumpTest, TextConsumedWhileParsingFollowsTheBytesBeingParsed) {
    pump.consume("ask");
    EXPECT_EQ(events, (std::vector<std::string>{"parse ask", "parse answer", "publish"}));
}

TEST_F(OutputPumpTest, DrainWithNothingWaitingEndsAtOnce) {
    int ended = 0;
    pump.drainThen([&] { ++ended; });
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(turnsRequested, 0);
}

// The child ended with its output still waiting: the rest is parsed turn by turn within the
// budget, as while it ran, and the end comes after the publication of its last byte, never
// before and never twice.
TEST_F(OutputPumpTest, DrainAfterTheEndSpreadsTheBacklogOverTurnsThenEnds) {
    pump.setTurnBudget(0us);
    pump.receive(QByteArray(3 * qsizetype(TerminalOutputPump::kSliceBytes), 'x'));
    pump.consume("chat");
    int ended = 0;
    pump.drainThen([&] {
        ++ended;
        events.push_back("end");
    });
    EXPECT_TRUE(events.empty()) << "nothing is parsed in the turn that saw the end";
    EXPECT_EQ(ended, 0);
    const auto turns = runRequestedTurns();
    EXPECT_EQ(turns, (std::vector<std::vector<std::size_t>>{{4096}, {4096}, {4096}, {4}}));
    ASSERT_EQ(ended, 1);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3], "parse chat");
    EXPECT_EQ(events[events.size() - 2], "publish");
    EXPECT_EQ(events.back(), "end");
}

// A publication held back by its spacing is made before the end is reported.
TEST_F(OutputPumpTest, DrainWaitsForAHeldBackPublication) {
    drawingPerPublication = 40ms;
    timePerTurn = 0ms;
    pump.receive("first");
    runRequestedTurns();
    pump.receive(QByteArray(2 * qsizetype(TerminalOutputPump::kSliceBytes), 'x'));
    pump.setTurnBudget(0us);
    runOneTurn(); // a flood turn: owes a spaced publication from here on
    bool ended = false;
    pump.drainThen([&] { ended = true; });
    runRequestedTurns();
    ASSERT_EQ(deferredTurns.size(), 1u);
    EXPECT_FALSE(ended);
    const long published = publications();
    now += deferredTurns.front();
    pump.runTurn();
    EXPECT_EQ(publications(), published + 1);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace kelvra
