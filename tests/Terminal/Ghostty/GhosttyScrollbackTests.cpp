// Scrollback, the viewport over it, the buffer snapshot and sizes.
#include <gtest/gtest.h>

#include "Terminal/Ghostty/GhosttyGridEngine.h"

using namespace kelvra;

namespace {

// What `seq 1 <count>` prints, as the pseudo-terminal delivers it (onlcr on), in 4 KiB chunks.
void feedSeq(GridEngine& engine, int count) {
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += std::to_string(i) + "\r\n";
    for (std::size_t at = 0; at < out.size(); at += 4096)
        engine.feedRaw(std::string_view(out).substr(at, 4096));
}

class Seq2000 : public ::testing::Test {
protected:
    void SetUp() override {
        engine = GhosttyGridEngine::create(80, 24);
        ASSERT_TRUE(engine);
        feedSeq(*engine, 2000);
    }

    std::string top() { return engine->styledLines().front().plainText(); }

    std::unique_ptr<GhosttyGridEngine> engine;
    // 2000 numbers and the empty row the cursor waits on; 24 of them on the screen.
    static constexpr std::int64_t kTotal = 2001;
    static constexpr std::int64_t kBottomTop = kTotal - 24;
};

} // namespace

TEST_F(Seq2000, ScrollingToTheTopShowsTheFirstLine) {
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), kBottomTop);
    EXPECT_EQ(engine->scrollbackRowsBelowViewport(), 0);
    EXPECT_EQ(top(), "1978");

    engine->scrollViewportToTop();
    EXPECT_EQ(top(), "1");
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), 0);
    EXPECT_EQ(engine->scrollbackRowsBelowViewport(), kBottomTop);
    EXPECT_FALSE(engine->viewportCursor()); // the cursor is on the live screen, out of view

    engine->scrollViewportToBottom();
    EXPECT_EQ(top(), "1978");
    EXPECT_EQ(engine->viewportCursor(), (GridCursorPosition{23, 0}));
}

TEST_F(Seq2000, GenerationMovesOnlyWhenTheViewportMoves) {
    const auto atBottom = engine->generation();
    engine->scrollViewportToBottom();
    engine->scrollViewportByRows(5);
    EXPECT_EQ(engine->generation(), atBottom);

    engine->scrollViewportByRows(-3);
    EXPECT_GT(engine->generation(), atBottom);
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), kBottomTop - 3);

    engine->scrollViewportToTop();
    const auto atTop = engine->generation();
    engine->scrollViewportToTop();
    engine->scrollViewportByRows(-10);
    engine->scrollViewportToAbsoluteRow(0);
    EXPECT_EQ(engine->generation(), atTop);
}

TEST_F(Seq2000, ScrollingToAnAbsoluteRowPutsItOnTop) {
    engine->scrollViewportToAbsoluteRow(100);
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), 100);
    EXPECT_EQ(top(), "101");
    EXPECT_EQ(TerminalGridFrame::fromGrid(*engine).viewportTop, 100);
    engine->scrollViewportToAbsoluteRow(1'000'000); // as far as the buffer allows
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), kBottomTop);
}

TEST_F(Seq2000, AScrolledViewportStaysOnItsRowsWhileOutputArrives) {
    engine->scrollViewportToAbsoluteRow(10);
    engine->feedRaw("more\r\nand more\r\n");
    EXPECT_EQ(top(), "11");
    EXPECT_EQ(engine->scrollbackRowsBelowViewport(), kBottomTop + 2 - 10);
}

TEST_F(Seq2000, BufferSnapshotHoldsEveryRowAndLeavesTheViewport) {
    engine->scrollViewportToAbsoluteRow(500);
    const auto generation = engine->generation();
    const GridBufferSnapshot snapshot = engine->bufferSnapshot();
    ASSERT_EQ(snapshot.lines.size(), std::size_t(kTotal));
    EXPECT_EQ(snapshot.offset, 500);
    EXPECT_EQ(snapshot.rows, 24);
    EXPECT_EQ(snapshot.lines[0], "1");
    EXPECT_EQ(snapshot.lines[1999], "2000");
    EXPECT_EQ(snapshot.lines[2000], "");
    EXPECT_EQ(engine->generation(), generation);
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), 500);
    EXPECT_EQ(top(), "501");
}

TEST_F(Seq2000, BufferSnapshotAtTheBottomKeepsFollowingOutput) {
    const GridBufferSnapshot snapshot = engine->bufferSnapshot();
    EXPECT_EQ(snapshot.offset, kBottomTop);
    engine->feedRaw("next\r\n");
    EXPECT_EQ(engine->scrollbackRowsBelowViewport(), 0);
    EXPECT_EQ(engine->styledLines()[22].plainText(), "next");
}

TEST_F(Seq2000, AlternateScreenSnapshotIsJustTheScreen) {
    engine->feedRaw("\x1B[?1049h\x1B[H\x1B[2Jvim");
    EXPECT_TRUE(engine->activeScreenIsAlternate());
    const GridBufferSnapshot snapshot = engine->bufferSnapshot();
    EXPECT_EQ(snapshot.lines.size(), 24u);
    EXPECT_EQ(snapshot.offset, 0);
    EXPECT_EQ(snapshot.lines[0], "vim");
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), 0);

    engine->feedRaw("\x1B[?1049l");
    engine->scrollViewportToTop();
    EXPECT_EQ(top(), "1"); // the program's screen did not touch the scrollback
}

TEST_F(Seq2000, EraseScrollbackSplitAcrossWritesClearsIt) {
    engine->feedRaw("\x1B[H\x1B[2J\x1B[");
    engine->feedRaw("3J$ ");
    EXPECT_EQ(engine->viewportTopAbsoluteRow(), 0);
    engine->scrollViewportToTop();
    EXPECT_EQ(top(), "$ ");
    EXPECT_EQ(engine->bufferSnapshot().lines.size(), 24u);
}

TEST(GhosttyScrollback, KeepsTheNewestTenThousandRows) {
    auto engine = GhosttyGridEngine::create(80, 24);
    feedSeq(*engine, 10100);
    engine->scrollViewportToTop();
    // 10,101 rows were written (the last one empty); the oldest 77 are gone.
    EXPECT_EQ(engine->styledLines().front().plainText(), "78");
    EXPECT_EQ(engine->scrollbackRowsBelowViewport(), 10000);
}

TEST(GhosttyScrollback, ResetBlanksEverything) {
    auto engine = GhosttyGridEngine::create(20, 4);
    feedSeq(*engine, 30);
    engine->feedRaw("\x1B[?1049h\x1B[?25l\x1B[2;5H\x1B[5 qfull screen");
    engine->reset();
    EXPECT_FALSE(engine->activeScreenIsAlternate());
    EXPECT_EQ(engine->bufferSnapshot().lines.size(), 4u);
    EXPECT_EQ(engine->cursorRow(), 0);
    EXPECT_EQ(engine->cursorCol(), 0);
    EXPECT_TRUE(engine->cursorVisible());
    for (const auto& line : engine->styledLines())
        EXPECT_TRUE(line.runs.empty());
    EXPECT_EQ(engine->viewportCursor(), (GridCursorPosition{0, 0}));
    EXPECT_EQ(engine->cursorAppearance(), (TerminalCursorAppearance{TerminalCursorAppearance::Shape::block, true}));
}

TEST(GhosttyScrollback, GrowingTheScreenBringsRowsBackFromScrollback) {
    auto engine = GhosttyGridEngine::create(20, 5);
    feedSeq(*engine, 30);
    engine->resize(20, 10);
    const auto& lines = engine->styledLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].plainText(), "22");
    EXPECT_EQ(lines[8].plainText(), "30");
    engine->resize(20, 5);
    engine->scrollViewportToTop();
    EXPECT_EQ(engine->styledLines()[0].plainText(), "1");
    EXPECT_EQ(engine->bufferSnapshot().lines.size(), 31u);
}

TEST(GhosttySize, SizesBelowTwoCountAsTwo) {
    auto engine = GhosttyGridEngine::create(80, 24);
    const auto generation = engine->generation();
    engine->resize(1, 0);
    EXPECT_EQ(engine->columns(), 2);
    EXPECT_EQ(engine->rows(), 2);
    EXPECT_EQ(engine->styledLines().size(), 2u);
    EXPECT_GT(engine->generation(), generation);
}

TEST(GhosttySize, OversizedColumnCountIsCappedForTheLibrary) {
    auto engine = GhosttyGridEngine::create(80, 2);
    engine->resize(100000, 2);
    EXPECT_EQ(engine->columns(), 100000);
    engine->feedRaw(std::string(65540, 'x'));
    const auto& lines = engine->styledLines();
    EXPECT_EQ(lines[0].plainText(), std::string(65535, 'x'));
    EXPECT_EQ(lines[1].plainText(), "xxxxx");
}
