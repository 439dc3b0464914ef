#include "Terminal/TerminalGridModel.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "TerminalFeed.h"

using namespace kelvra;
using kelvra::test::feed;
using kelvra::test::plainTexts;
using Lines = std::vector<std::string>;

namespace {

// Screens are 6 columns by 4 rows unless a case says otherwise; "." in expectations is a blank.
struct GridCase {
    const char* name;
    std::string stream;
    Lines screen;
    GridCursorPosition cursor;
};

class GridTable : public ::testing::TestWithParam<GridCase> {};

Lines dotted(const std::vector<StyledLine>& lines) {
    Lines texts = plainTexts(lines);
    for (auto& text : texts)
        for (auto& c : text)
            if (c == ' ')
                c = '.';
    return texts;
}

} // namespace

TEST_P(GridTable, Screen) {
    TerminalGridModel grid(6, 4);
    feed(grid, GetParam().stream);
    EXPECT_EQ(dotted(grid.styledLines()), GetParam().screen);
    EXPECT_EQ((GridCursorPosition{grid.cursorRow(), grid.cursorCol()}), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GridTable,
    ::testing::Values(
        GridCase{"FullRowLeavesWrapPending", "abcdef", {"abcdef", "......", "......", "......"}, {0, 5}},
        GridCase{"SeventhCharacterWraps", "abcdefg", {"abcdef", "g.....", "......", "......"}, {1, 1}},
        GridCase{"WrapOnBottomScrolls", "\x1B[4;1Habcdefg", {"......", "......", "abcdef", "g....."}, {3, 1}},
        GridCase{"CarriageReturnCancelsWrap", "abcdef\rX", {"Xbcdef", "......", "......", "......"}, {0, 1}},
        GridCase{"ColumnMoveCancelsWrap", "abcdef\x1B[1GX", {"Xbcdef", "......", "......", "......"}, {0, 1}},
        GridCase{"TabStops", "a\tb", {"a....b", "......", "......", "......"}, {0, 5}},
        GridCase{"LineFeedKeepsColumn", "ab\ncd", {"ab....", "..cd..", "......", "......"}, {1, 4}},
        GridCase{"RegionScrollsOnlyItself", "1\r\n2\r\n3\r\n4\x1B[2;3r\x1B[3;1H\nX",
                 {"1.....", "3.....", "X.....", "4....."}, {2, 1}},
        GridCase{"RegionHomesToItsTop", "\x1B[2;3r", {"......", "......", "......", "......"}, {1, 0}},
        GridCase{"CursorUpCountsZeroAsOne", "\x1B[4;1H\x1B[0A\x1B[A\x1B[-5A", {"......", "......", "......", "......"}, {0, 0}},
        GridCase{"CursorUpStopsAtTopMarginInside", "\x1B[2;4r\x1B[4;1H\x1B[9A", {"......", "......", "......", "......"}, {1, 0}},
        GridCase{"CursorUpAboveRegionReachesTop", "\x1B[3;4r\x1B[2;1H\x1B[9A", {"......", "......", "......", "......"}, {0, 0}},
        GridCase{"CursorDownStopsAtBottomMarginInside", "\x1B[1;2r\x1B[9B", {"......", "......", "......", "......"}, {1, 0}},
        GridCase{"CursorDownBelowRegionReachesBottom", "\x1B[1;2r\x1B[3;1H\x1B[9B", {"......", "......", "......", "......"}, {3, 0}},
        GridCase{"EraseBelow", "aaaaaa\r\nbbbbbb\r\ncccccc\x1B[2;3H\x1B[J", {"aaaaaa", "bb....", "......", "......"}, {1, 2}},
        GridCase{"EraseAbove", "aaaaaa\r\nbbbbbb\r\ncccccc\x1B[2;3H\x1B[1J", {"......", "...bbb", "cccccc", "......"}, {1, 2}},
        GridCase{"EraseLineToStart", "abcdef\x1B[1;3H\x1B[1K", {"...def", "......", "......", "......"}, {0, 2}},
        GridCase{"EraseLineWhole", "abcdef\x1B[1;3H\x1B[2K", {"......", "......", "......", "......"}, {0, 2}},
        GridCase{"InsertLines", "1\r\n2\r\n3\r\n4\x1B[2;1H\x1B[2L", {"1.....", "......", "......", "2....."}, {1, 0}},
        GridCase{"DeleteLines", "1\r\n2\r\n3\r\n4\x1B[2;1H\x1B[M", {"1.....", "3.....", "4.....", "......"}, {1, 0}},
        GridCase{"DeleteLinesOutsideRegionIgnored", "1\r\n2\r\n3\r\n4\x1B[2;3r\x1B[4;1H\x1B[M", {"1.....", "2.....", "3.....", "4....."}, {3, 0}},
        GridCase{"HugeInsertBlanksRegion", "1\r\n2\r\n3\r\n4\x1B[2;1H\x1B[9223372036854775807L", {"1.....", "......", "......", "......"}, {1, 0}},
        GridCase{"DeleteCharacters", "abcdef\x1B[1;2H\x1B[2P", {"adef..", "......", "......", "......"}, {0, 1}},
        GridCase{"InsertCharacters", "abcdef\x1B[1;2H\x1B[2@", {"a..bcd", "......", "......", "......"}, {0, 1}},
        GridCase{"EraseCharacters", "abcdef\x1B[1;2H\x1B[9X", {"a.....", "......", "......", "......"}, {0, 1}},
        GridCase{"ScrollUpAndDown", "1\r\n2\r\n3\r\n4\x1B[S\x1B[2T", {"......", "......", "2.....", "3....."}, {3, 1}},
        GridCase{"ReverseIndexAtTopScrollsDown", "1\r\n2\x1B[H\x1BM", {"......", "1.....", "2.....", "......"}, {0, 0}},
        GridCase{"NextLine", "ab\x1B" "Ecd", {"ab....", "cd....", "......", "......"}, {1, 2}},
        GridCase{"SaveAndRestoreCursor", "ab\x1B" "7\x1B[3;4Hx\x1B" "8y", {"aby...", "......", "...x..", "......"}, {0, 3}},
        GridCase{"CursorPositionClamps", "\x1B[99;99Hx", {"......", "......", "......", ".....x"}, {3, 5}},
        GridCase{"VerticalPositionAbsolute", "ab\x1B[3dc", {"ab....", "......", "..c...", "......"}, {2, 3}},
        GridCase{"ModeQueryChangesNothing", "ab\x1B[?1049$p\x1B[?1049s\x1B[?25$pc", {"abc...", "......", "......", "......"}, {0, 3}},
        GridCase{"CharsetDesignationLeavesNoStrayB", "a\x1B(B\x1B[mb", {"ab....", "......", "......", "......"}, {0, 2}},
        GridCase{"LineDrawing", "\x1B(0lqk\x1B(Bq", {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90q..", "......", "......", "......"}, {0, 4}},
        GridCase{"OtherIntermediatesIgnored", "abc\x1B[2;3$r\x1B[2 A\x1B[!pd", {"abcd..", "......", "......", "......"}, {0, 4}},
        GridCase{"QueriesIgnored", "\x1B[>0c\x1B[=0cz", {"z.....", "......", "......", "......"}, {0, 1}},
        GridCase{"WideAndCombiningTakeOneCell", "\xE4\xB8\xAD" "e\xCC\x81x", {"\xE4\xB8\xAD" "e\xCC\x81x...", "......", "......", "......"}, {0, 3}},
        GridCase{"FullReset", "abc\x1B[2;2r\x1B[?25l\x1B" "c", {"......", "......", "......", "......"}, {0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalGridModel, TabFromNearTheEnd) {
    TerminalGridModel grid(80, 24);
    feed(grid, "\x1B[1;78H\t");
    EXPECT_EQ(grid.cursorCol(), 79);
    feed(grid, "\t");
    EXPECT_EQ(grid.cursorCol(), 79);
}

TEST(TerminalGridModel, EightyCharactersThenOneMore) {
    TerminalGridModel grid(80, 24);
    feed(grid, std::string(80, 'x'));
    EXPECT_EQ(grid.cursorCol(), 79);
    EXPECT_TRUE(grid.wrapPending());
    feed(grid, "y");
    EXPECT_EQ(grid.cursorRow(), 1);
    EXPECT_EQ(grid.styledLines()[1].plainText().substr(0, 1), "y");
}

TEST(TerminalGridModel, RegionFromFiveToTen) {
    TerminalGridModel grid(80, 24);
    for (int i = 0; i < 24; ++i)
        feed(grid, "\x1B[" + std::to_string(i + 1) + ";1H" + std::to_string(i));
    feed(grid, "\x1B[5;10r");
    EXPECT_EQ(grid.cursorRow(), 4);
    EXPECT_EQ(grid.cursorCol(), 0);
    feed(grid, "\x1B[10;1H\n");
    const auto lines = plainTexts(grid.styledLines());
    EXPECT_EQ(lines[3].substr(0, 2), "3 ");
    EXPECT_EQ(lines[4].substr(0, 2), "5 ");
    EXPECT_EQ(lines[8].substr(0, 2), "9 ");
    EXPECT_EQ(lines[9].substr(0, 2), "  ");
    EXPECT_EQ(lines[10].substr(0, 2), "10");
}

TEST(TerminalGridModel, CursorShapes) {
    using Shape = TerminalCursorAppearance::Shape;
    TerminalGridModel grid(10, 3);
    feed(grid, "\x1B[2 q");
    EXPECT_EQ(grid.cursorAppearance(), (TerminalCursorAppearance{Shape::block, false}));
    feed(grid, "\x1B[5 q");
    EXPECT_EQ(grid.cursorAppearance(), (TerminalCursorAppearance{Shape::bar, true}));
    feed(grid, "\x1B[7 q");
    EXPECT_EQ(grid.cursorAppearance(), (TerminalCursorAppearance{Shape::bar, true}));
    feed(grid, "\x1B[4 q\x1B[?12h");
    EXPECT_EQ(grid.cursorAppearance(), (TerminalCursorAppearance{Shape::underline, true}));
}

TEST(TerminalGridModel, FrameHasNoCursorWhileHidden) {
    TerminalGridModel grid(10, 3);
    feed(grid, "ab\x1B[?25l");
    EXPECT_FALSE(TerminalGridFrame::fromGrid(grid).cursor);
    feed(grid, "\x1B[?25h");
    const auto frame = TerminalGridFrame::fromGrid(grid);
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(frame.cursor->row, 0);
    EXPECT_EQ(frame.cursor->column, 2);
    EXPECT_EQ(frame.columns, 10);
    EXPECT_EQ(frame.lines.size(), 3u);
}

TEST(TerminalGridModel, ShrinkKeepsTopLeftAndClampsCursor) {
    TerminalGridModel grid(80, 24);
    feed(grid, "corner\x1B[21;61H");
    grid.resize(40, 10);
    EXPECT_EQ(grid.cursorRow(), 9);
    EXPECT_EQ(grid.cursorCol(), 39);
    EXPECT_EQ(grid.styledLines()[0].plainText(), "corner" + std::string(34, ' '));
    grid.resize(1, 0);
    EXPECT_EQ(grid.columns(), 2);
    EXPECT_EQ(grid.rows(), 2);
}

TEST(TerminalGridModel, RestoreAfterShrinkStaysInside) {
    TerminalGridModel grid(80, 24);
    feed(grid, "\x1B[20;70H\x1B" "7");
    grid.resize(10, 5);
    feed(grid, "\x1B" "8x");
    EXPECT_EQ(grid.cursorRow(), 4);
    EXPECT_EQ(grid.cursorCol(), 9);
}

TEST(TerminalGridModel, EraseUsesPlainBlanks) {
    TerminalGridModel grid(10, 3);
    feed(grid, "\x1B[41m\x1B[2J");
    for (const auto& line : grid.styledLines()) {
        ASSERT_EQ(line.runs.size(), 1u);
        EXPECT_EQ(line.runs[0].style, TextStyle::plain());
    }
    EXPECT_EQ(grid.style().background, TermColor::ansi(1));
}

TEST(TerminalGridModel, ColonTruecolourSetsColour) {
    TerminalGridModel grid(10, 3);
    feed(grid, "\x1B[1;38:2::10:20:30mA");
    const auto& run = grid.styledLines()[0].runs[0];
    EXPECT_EQ(run.text, "A");
    EXPECT_EQ(run.style.foreground, TermColor::rgb(10, 20, 30));
    EXPECT_TRUE(run.style.bold);
}

TEST(TerminalGridModel, GenerationAndRowCache) {
    TerminalGridModel grid(10, 3);
    const auto g0 = grid.generation();
    feed(grid, "\x1B]0;title\x07\x1B[>0c");
    EXPECT_EQ(grid.generation(), g0); // OSC and queries change nothing
    feed(grid, "a\r\nb");
    EXPECT_GT(grid.generation(), g0);
    const auto first = grid.styledLines();
    // Unchanged, the grid hands out the list it built last time instead of building a new one.
    const StyledLine* built = grid.styledLines().data();
    EXPECT_EQ(grid.styledLines().data(), built);
    feed(grid, "c");
    const auto second = grid.styledLines();
    EXPECT_EQ(first[0].id, second[0].id); // untouched row keeps its identity
    EXPECT_NE(first[1].id, second[1].id);
    feed(grid, "\n");
    const auto third = grid.styledLines();
    EXPECT_EQ(second[0].id, third[0].id);
}

TEST(TerminalGridModel, RowsKeepTheirCachedLinesThroughScrollsInsertsAndDeletes) {
    TerminalGridModel grid(4, 5);
    feed(grid, "aaaa\r\nbbbb\r\ncccc\r\ndddd\r\neeee");
    const auto before = grid.styledLines();
    // Scroll the region of rows 2-4 up by one, then insert a line at row 1 and delete row 3.
    feed(grid, "\x1B[2;4r\x1B[4;1H\n\x1B[2;1H\x1B[L\x1B[4;1H\x1B[M\x1B[r");
    const auto after = grid.styledLines();
    EXPECT_EQ(plainTexts(after), (Lines{"aaaa", "    ", "cccc", "    ", "eeee"}));
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(after[2].id, before[2].id); // moved down by the insert, still the same cached line
    EXPECT_EQ(after[4].id, before[4].id);
    // Rows that came in blank are rebuilt, and writing into a moved row rebuilds only that row.
    feed(grid, "\x1B[3;2HX");
    const auto written = grid.styledLines();
    EXPECT_EQ(plainTexts(written)[2], "cXcc");
    EXPECT_NE(written[2].id, after[2].id);
    EXPECT_EQ(written[0].id, after[0].id);
    EXPECT_EQ(written[1].id, after[1].id);
}

TEST(TerminalGridModel, BufferSnapshotIsTheScreen) {
    TerminalGridModel grid(4, 2);
    feed(grid, "ab");
    grid.scrollViewportByRows(-5);
    grid.scrollViewportToTop();
    const auto snapshot = grid.bufferSnapshot();
    EXPECT_EQ(snapshot.lines, (Lines{"ab  ", "    "}));
    EXPECT_EQ(snapshot.offset, 0);
    EXPECT_EQ(snapshot.rows, 2);
    EXPECT_EQ(grid.viewportTopAbsoluteRow(), 0);
    EXPECT_FALSE(grid.supportsScrollback());
    EXPECT_FALSE(grid.prefersRawInput());
}

TEST(TerminalGridModel, CombiningMarkInTheNextChunkJoinsItsBase) {
    TerminalGridModel grid(6, 2);
    AnsiParser parser;
    for (std::string_view chunk : {"abcdee", "\xCC\x81", "x"})
        parser.feed(chunk, [&](const AnsiToken& t) { grid.handle(t); });
    EXPECT_EQ(plainTexts(grid.styledLines()), (Lines{"abcdee\xCC\x81", "x     "}));
}

TEST(TerminalEnginePreference, RawValues) {
    EXPECT_EQ(toJson(TerminalEnginePreference::automatic), "auto");
    EXPECT_EQ(terminalEnginePreferenceFromJson("ghostty"), TerminalEnginePreference::ghostty);
    EXPECT_THROW(terminalEnginePreferenceFromJson("vterm"), DecodeError);
}
