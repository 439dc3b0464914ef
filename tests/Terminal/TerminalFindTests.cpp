#include "Terminal/TerminalFindLogic.h"
#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalFindSessionSource.h"

#include "support/ManualScheduler.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace kelvra {
namespace {

// --- Matching -------------------------------------------------------------------------------

struct RangesCase {
    const char* name;
    std::string query;
    std::string text;
    bool caseSensitive;
    std::vector<TerminalFindRange> expected;
};

class TerminalFindRanges : public ::testing::TestWithParam<RangesCase> {};

TEST_P(TerminalFindRanges, FindsNonOverlappingOccurrences) {
    const RangesCase& row = GetParam();
    EXPECT_EQ(TerminalFindLogic::ranges(row.query, row.text, row.caseSensitive), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalFindRanges,
    ::testing::Values(RangesCase{"NonOverlapping", "aa", "aaaa", false, {{0, 2}, {2, 2}}},
                      RangesCase{"CaseInsensitive", "error", "ERROR: Error", false, {{0, 5}, {7, 5}}},
                      RangesCase{"CaseSensitive", "error", "ERROR: Error", true, {}},
                      RangesCase{"LeadingSpaceIsSearched", " foo", "xfoo foo", false, {{4, 4}}},
                      RangesCase{"NoCanonicalEquivalence", "\u00e9", "e\u0301", false, {}},
                      RangesCase{"CountsUtf16Units", "b", "\U0001F600b", false, {{2, 1}}},
                      RangesCase{"EmptyQuery", "", "abc", false, {}},
                      RangesCase{"EmptyText", "a", "", false, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalFindLogic, ColumnSpansCountCharacters) {
    using Spans = std::vector<TerminalColumnSpan>;
    EXPECT_EQ(TerminalFindLogic::columnSpans("ab", "\u00e9ab e\u0301ab", false), (Spans{{1, 2}, {5, 6}}));
    EXPECT_EQ(TerminalFindLogic::columnSpans("x", "\U0001F600x", false), (Spans{{1, 1}}));
    // A query that ends inside a character (the base letter without its mark) is dropped.
    EXPECT_EQ(TerminalFindLogic::columnSpans("e", "e\u0301", false), Spans{});
}

// --- Model ----------------------------------------------------------------------------------

// A grid with scrollback: `lines` is the whole buffer; the viewport shows `rows` of it.
class BufferGrid final : public GridEngine {
public:
    std::vector<std::string> buffer;
    std::int64_t viewportRows = 40;
    std::int64_t top = 0;
    std::vector<StyledLine> shown;

    std::int64_t columns() const override { return 80; }
    std::int64_t rows() const override { return viewportRows; }
    std::int64_t cursorRow() const override { return 0; }
    std::int64_t cursorCol() const override { return 0; }
    bool cursorVisible() const override { return false; }
    TerminalCursorAppearance cursorAppearance() const override { return {}; }
    std::uint64_t generation() const override { return std::uint64_t(top); }
    bool prefersRawInput() const override { return true; }
    void handle(const AnsiToken&) override {}
    void feedRaw(std::string_view) override {}
    void resize(std::int64_t, std::int64_t) override {}
    void reset() override {}
    const std::vector<StyledLine>& styledLines() override { return shown; }
    bool supportsScrollback() const override { return true; }
    GridBufferSnapshot bufferSnapshot() override { return {buffer, top, viewportRows}; }
    std::int64_t viewportTopAbsoluteRow() const override { return top; }
    void scrollViewportToAbsoluteRow(std::int64_t row) override {
        top = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(0, std::int64_t(buffer.size()) - viewportRows));
    }
};

class FakeSource final : public TerminalFindSource {
public:
    bool onGrid = false;
    std::vector<Block> finished;
    std::optional<Block> live;
    BufferGrid engine;
    int publishes = 0;
    QObject lifetime;

    bool showsGrid() const override { return onGrid; }
    const std::vector<Block>& blocks() const override { return finished; }
    const std::optional<Block>& currentBlock() const override { return live; }
    std::int64_t rows() const override { return engine.viewportRows; }
    GridEngine& grid() override { return engine; }
    void publishGridIfChanged() override { ++publishes; }
    QObject* lifetimeObject() override { return &lifetime; }
};

Block makeBlock(std::string command, std::vector<std::string> output) {
    Block block;
    block.command = std::move(command);
    for (std::string& text : output)
        block.outputLines.push_back(StyledLine{StyledRun{std::move(text), {}}});
    return block;
}

class TerminalFindModelTest : public ::testing::Test {
protected:
    FakeSource source;
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    TerminalFindModel model{scheduler};

    void search(const QString& query) {
        model.setQuery(query);
        model.refresh(source);
    }
};

TEST_F(TerminalFindModelTest, WhiteSpaceQueryFindsNothing) {
    source.finished = {makeBlock("echo", {"a b"})};
    search(" \t\n");
    EXPECT_TRUE(model.matches().empty());
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(model.counterText(), "0/0");
}

TEST_F(TerminalFindModelTest, OrdersBlocksCommandFirstAndLiveBlockLast) {
    Block first = makeBlock("cat x", {"x1 x2", "", "x3"});
    Block second = makeBlock("ls", {"x4"});
    source.live = makeBlock("x-live", {});
    source.finished = {first, second};
    search("x");
    using M = TerminalFindModel;
    const std::vector<M::Match> expected{
        M::CommandMatch{first.id, {4, 1}},   M::OutputMatch{first.id, 0, {0, 1}},   M::OutputMatch{first.id, 0, {3, 1}},
        M::OutputMatch{first.id, 2, {0, 1}}, M::OutputMatch{second.id, 0, {0, 1}}, M::CommandMatch{source.live->id, {0, 1}}};
    EXPECT_EQ(model.matches(), expected);
    EXPECT_EQ(model.counterText(), "1/6");
    const auto highlights = model.highlights(first.id);
    ASSERT_TRUE(highlights);
    EXPECT_EQ(highlights->currentCommandRange, (TerminalFindRange{4, 1}));
    EXPECT_EQ(highlights->outputLineRanges.size(), 2u);
    EXPECT_FALSE(model.highlights(Uuid::random()));
}

TEST_F(TerminalFindModelTest, StopsAtTwoThousandMatchesBeforeTheLiveBlock) {
    source.finished = {makeBlock("", {std::string(1500, 'a'), std::string(1000, 'a')})};
    source.live = makeBlock("a", {});
    search("a");
    ASSERT_EQ(model.matches().size(), TerminalFindModel::maxMatches);
    const auto highlights = model.highlights(source.finished[0].id);
    ASSERT_TRUE(highlights);
    EXPECT_EQ(highlights->outputLineRanges.at(1).size(), 500u);
    EXPECT_FALSE(model.highlights(source.live->id));
}

TEST_F(TerminalFindModelTest, AdvanceWrapsAroundBothWays) {
    source.finished = {makeBlock("a a a", {})};
    search("a");
    model.advance(-1, source);
    EXPECT_EQ(model.counterText(), "3/3");
    model.advance(1, source);
    EXPECT_EQ(model.counterText(), "1/3");
    EXPECT_EQ(model.highlights(source.finished[0].id)->currentCommandRange, (TerminalFindRange{0, 1}));
}

TEST_F(TerminalFindModelTest, KeepsTheCurrentOccurrenceAcrossRefreshes) {
    source.finished = {makeBlock("run", {"err one", "err two"})};
    search("err");
    model.advance(1, source); // the second output line
    const TerminalFindModel::Match current = model.matches()[1];

    // New output puts another match in front of it.
    source.finished.insert(source.finished.begin(), makeBlock("err", {}));
    model.refresh(source);
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.matches()[2], current);

    // Once that occurrence is gone, the position is kept and clamped.
    source.finished = {makeBlock("x", {"err"})};
    model.refresh(source);
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(model.counterText(), "1/1");
}

TEST_F(TerminalFindModelTest, RevealsTheLiveBlockUntilItFinishes) {
    source.live = makeBlock("make", {"warning"});
    search("warning");
    model.revealCurrent(source);
    EXPECT_EQ(model.revealTarget(), TerminalFindModel::RevealTarget{TerminalFindModel::RevealLiveBlock{}});
    const Uuid id = source.live->id;
    source.finished.push_back(*source.live);
    source.live.reset();
    model.refresh(source);
    const std::int64_t token = model.revealToken();
    model.revealCurrent(source);
    EXPECT_EQ(model.revealTarget(), TerminalFindModel::RevealTarget{TerminalFindModel::RevealBlock{id}});
    EXPECT_EQ(model.revealToken(), token + 1);
}

TEST_F(TerminalFindModelTest, RevealingAGridMatchCentresItsRow) {
    source.onGrid = true;
    source.engine.buffer.assign(200, "");
    source.engine.buffer[100] = "needle";
    source.engine.buffer[5] = "needle";
    search("needle");
    ASSERT_EQ(model.matches().size(), 2u);
    model.advance(1, source); // row 100
    EXPECT_EQ(source.engine.top, 80);
    EXPECT_EQ(model.revealTarget(), TerminalFindModel::RevealTarget{TerminalFindModel::RevealGridRow{100}});
    model.advance(1, source); // row 5
    EXPECT_EQ(source.engine.top, 0);
    EXPECT_EQ(source.publishes, 2);

    source.engine.viewportRows = 1;
    model.advance(1, source);
    EXPECT_EQ(source.engine.top, 100);
}

TEST_F(TerminalFindModelTest, GridRowSpansAreRelativeToTheViewportAndFlagTheCurrentOne) {
    source.onGrid = true;
    source.engine.buffer.assign(200, "");
    source.engine.buffer[121] = "ab ab";
    source.engine.buffer[125] = "xab";
    search("ab");
    model.advance(1, source);
    const auto spans = model.gridRowSpans(120, 10);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans.at(1), (std::vector<RowFindSpan>{{{0, 1}, false}, {{3, 4}, true}}));
    EXPECT_EQ(spans.at(5), (std::vector<RowFindSpan>{{{1, 2}, false}}));
    EXPECT_TRUE(model.gridRowSpans(120, 0).empty());
}

TEST_F(TerminalFindModelTest, SwitchingBetweenGridAndBlocksEmptiesTheOtherTable) {
    source.finished = {makeBlock("ab", {})};
    source.engine.buffer = {"ab"};
    source.onGrid = true;
    search("ab");
    EXPECT_FALSE(model.gridRowSpans(0, 1).empty());
    source.onGrid = false;
    model.refresh(source);
    EXPECT_TRUE(model.gridRowSpans(0, 1).empty());
    EXPECT_TRUE(model.highlights(source.finished[0].id));
}

TEST_F(TerminalFindModelTest, RefreshSoonWaitsForQuietAndRunsTheLatestRequestOnce) {
    using namespace std::chrono_literals;
    source.finished = {makeBlock("ab", {})};
    int refreshes = 0;
    QObject::connect(&model, &TerminalFindModel::matchesChanged, [&] { ++refreshes; });
    model.setQuery("a");
    model.refreshSoon(source, false);
    scheduler->advance(TerminalFindModel::debounce - 50ms);
    model.setQuery("ab");
    model.refreshSoon(source, true); // typed again before the quiet ended: the wait starts over
    scheduler->advance(TerminalFindModel::debounce - 1ms);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(model.hasPendingRefresh());
    scheduler->advance(1ms);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(model.matches().size(), 1u);
    EXPECT_EQ(model.revealToken(), 1);
    EXPECT_FALSE(model.hasPendingRefresh());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST_F(TerminalFindModelTest, RefreshSoonSkipsAGoneSession) {
    source.finished = {makeBlock("ab", {})};
    search("ab");
    auto gone = std::make_unique<FakeSource>();
    gone->finished = {makeBlock("ab ab", {})};
    model.refreshSoon(*gone, false);
    // The session goes away before the refresh runs: nothing is searched.
    gone.reset();
    scheduler->advance(TerminalFindModel::debounce);
    EXPECT_FALSE(model.hasPendingRefresh());
    EXPECT_EQ(model.matches().size(), 1u);
}

TEST_F(TerminalFindModelTest, ClearDropsResultsButKeepsTheQuery) {
    source.finished = {makeBlock("ab", {})};
    search("ab");
    model.revealCurrent(source);
    model.refreshSoon(source, false);
    model.clear();
    EXPECT_FALSE(model.hasPendingRefresh());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    EXPECT_TRUE(model.matches().empty());
    EXPECT_FALSE(model.revealTarget());
    EXPECT_EQ(model.query(), "ab");
    EXPECT_FALSE(model.highlights(source.finished[0].id));
}

} // namespace
} // namespace kelvra

// --- Through a real session -----------------------------------------------------------------

namespace kelvra {
namespace {

TEST(TerminalFindSessionSource, SearchesTheBlocksOfAnIntegratedPane) {
    TerminalSession session(Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, false, std::nullopt);
    Block restored = makeBlock("grep needle", {"a needle", "none"});
    restored.finishedAt = Date();
    restored.status = BlockStatus::finished(0);
    restored.isRestored = true;
    session.seedRestoredBlocks({restored});
    TerminalFindSessionSource source(session);
    TerminalFindModel model;
    model.setQuery("needle");
    model.refresh(source);
    EXPECT_FALSE(model.searchesGrid());
    EXPECT_EQ(model.counterText(), "1/2");
}

TEST(TerminalFindSessionSource, SearchesTheGridOfANativeTerminal) {
    TerminalSession session(Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, true, std::nullopt);
    session.consume(std::string_view("first line\r\nsecond needle\r\n"));
    TerminalFindSessionSource source(session);
    TerminalFindModel model;
    model.setQuery("NEEDLE");
    model.refresh(source);
    ASSERT_TRUE(model.searchesGrid());
    ASSERT_EQ(model.matches().size(), 1u);
    EXPECT_EQ(model.matches()[0], (TerminalFindModel::Match{TerminalFindModel::GridMatch{1, {7, 12}}}));
    model.revealCurrent(source);
    EXPECT_EQ(model.revealTarget(), TerminalFindModel::RevealTarget{TerminalFindModel::RevealGridRow{1}});
}

} // namespace
} // namespace kelvra
