// How the engine turns the library's cells into styled lines: blanks, colours, flags and the
// characters that take more or less than one byte or one column.
#include <gtest/gtest.h>

#include "Terminal/Ghostty/GhosttyGridEngine.h"

using namespace kelvra;

namespace {

struct RowCase {
    const char* name;
    std::string stream;
    std::vector<StyledRun> runs; // of the first row
};

class FirstRow : public ::testing::TestWithParam<RowCase> {};

TextStyle with(void (*change)(TextStyle&)) {
    TextStyle style;
    change(style);
    return style;
}

const TextStyle kPlain = TextStyle::plain();
const TextStyle kBold = with([](TextStyle& s) { s.bold = true; });
const TextStyle kRedBackground = with([](TextStyle& s) { s.background = TermColor::ansi(1); });
const TextStyle kRgbBackground = with([](TextStyle& s) { s.background = TermColor::rgb(1, 2, 3); });
const TextStyle kInverse = with([](TextStyle& s) { s.inverse = true; });
const TextStyle kPalette200 = with([](TextStyle& s) { s.foreground = TermColor::ansi(200); });
const TextStyle kRgbForeground = with([](TextStyle& s) { s.foreground = TermColor::rgb(10, 20, 30); });
const TextStyle kAllFlags = with([](TextStyle& s) { s.italic = s.underline = s.strikethrough = s.inverse = true; });

std::string runsText(const std::vector<StyledRun>& runs) {
    std::string out;
    for (const auto& run : runs)
        out += "[" + run.text + "]";
    return out;
}

} // namespace

TEST_P(FirstRow, Runs) {
    auto engine = GhosttyGridEngine::create(20, 4);
    ASSERT_TRUE(engine);
    engine->feedRaw(GetParam().stream);
    const auto& row = engine->styledLines().at(0).runs;
    EXPECT_EQ(runsText(row), runsText(GetParam().runs));
    EXPECT_EQ(row, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FirstRow,
    ::testing::Values(
        // Cursor moves leave cells without text: inside the row they are spaces, at its end nothing.
        RowCase{"InteriorBlanksKeptTrailingTrimmed", "ab\x1B[8Cc", {{"ab        c", kPlain}}},
        RowCase{"EmptyRowHasNoRuns", "", {}},
        RowCase{"BackgroundEraseKeptToRowEnd", "\x1B[41mX\x1B[K\x1B[m", {{"X" + std::string(19, ' '), kRedBackground}}},
        RowCase{"RgbBackgroundOnlyRow", "\x1B[48;2;1;2;3m\x1B[2K\x1B[m", {{std::string(20, ' '), kRgbBackground}}},
        RowCase{"ColouredBlanksAfterPlainText", "ab\x1B[41m\x1B[K\x1B[m",
                {{"ab", kPlain}, {std::string(18, ' '), kRedBackground}}},
        RowCase{"BoldThenPlainTwoRuns", "\x1B[1mA\x1B[mB", {{"A", kBold}, {"B", kPlain}}},
        RowCase{"BlanksAfterStyledRunStartPlainRun", "\x1B[1mA\x1B[m\x1B[3Cb", {{"A", kBold}, {"   b", kPlain}}},
        RowCase{"StyledSpaceIsKept", "a\x1B[7m \x1B[mb", {{"a", kPlain}, {" ", kInverse}, {"b", kPlain}}},
        RowCase{"PaletteAndRgbForeground", "\x1B[38;5;200mx\x1B[38;2;10;20;30my\x1B[m",
                {{"x", kPalette200}, {"y", kRgbForeground}}},
        RowCase{"Flags", "\x1B[3;4;9;7mf\x1B[m", {{"f", kAllFlags}}},
        RowCase{"LineDrawing", "\x1B(0lqk\x1B(B", {{"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", kPlain}}},
        RowCase{"CombiningMarkJoinsItsBase", "e\xCC\x81!", {{"e\xCC\x81!", kPlain}}},
        // The right half of a wide character is no character of the line: the text reads as
        // printed, and the frame says where the wide character sits.
        RowCase{"WideCharacterReadsAsPrinted", "\xE4\xB8\xADx", {{"\xE4\xB8\xADx", kPlain}}},
        RowCase{"StyledWideCharacterIsOneCharacter", "\x1B[41m\xE4\xB8\xAD\x1B[m x",
                {{"\xE4\xB8\xAD", kRedBackground}, {" x", kPlain}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GhosttyRows, WideCharactersKeepTheirColumnsForDrawing) {
    auto engine = GhosttyGridEngine::create(20, 3);
    const std::string kanjiAb = "\xE6\xBC\xA2\xE5\xAD\x97" "ab"; // 漢字ab
    // Then "中" after five blank columns, then "中文".
    engine->feedRaw(kanjiAb + "\r\n\x1B[5C\xE4\xB8\xAD\r\n\xE4\xB8\xAD\xE6\x96\x87");
    const TerminalGridFrame frame = TerminalGridFrame::fromGrid(*engine);
    ASSERT_EQ(frame.wideCharacters.size(), 3u);
    EXPECT_EQ(frame.lines[0].plainText(), kanjiAb);
    EXPECT_EQ(frame.wideCharacters[0], (GridWideCharacters{0, 1}));
    EXPECT_EQ(frame.lines[1].plainText(), "     \xE4\xB8\xAD");
    EXPECT_EQ(frame.wideCharacters[1], (GridWideCharacters{5}));

    // Character k is drawn where the terminal keeps it: the cursor, just past "中文", is in the
    // column after the last character's two.
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(frame.cursor->row, 2);
    EXPECT_EQ(frame.cursor->column, frame.columnOf(2, 2));
    EXPECT_EQ(frame.cursor->column, 4);
    EXPECT_EQ(frame.columnOf(0, 2), 4); // "a"
    EXPECT_EQ(frame.columnOf(0, 3), 5); // "b"
    EXPECT_EQ(frame.columnOf(1, 5), 5);

    // Either half of a wide character is that character; a column after it is the next one.
    EXPECT_EQ(frame.characterAt(0, 0), 0);
    EXPECT_EQ(frame.characterAt(0, 1), 0);
    EXPECT_EQ(frame.characterAt(0, 3), 1);
    EXPECT_EQ(frame.characterAt(0, 4), 2);
    EXPECT_EQ(frame.characterAt(1, 6), 5);
    EXPECT_EQ(frame.characterAt(1, 7), 6);
}

TEST(GhosttyRows, ScrollbackTextHasNoSpacers) {
    auto engine = GhosttyGridEngine::create(20, 3);
    const std::string printed = "\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80!"; // 漢字 😀!
    engine->feedRaw(printed + "\r\n1\r\n2\r\n3\r\n4");
    const GridBufferSnapshot snapshot = engine->bufferSnapshot();
    ASSERT_EQ(snapshot.lines.size(), 5u);
    EXPECT_EQ(snapshot.lines[0], printed); // a row of the scrollback by now
}

TEST(GhosttyRows, RowsBeyondTheLastWrittenAreEmptyAndCountIsRows) {
    auto engine = GhosttyGridEngine::create(10, 5);
    engine->feedRaw("one\r\ntwo");
    const auto& lines = engine->styledLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].plainText(), "two");
    EXPECT_TRUE(lines[4].runs.empty());
}

TEST(GhosttyRows, LinesAreCachedUntilTheGenerationMoves) {
    auto engine = GhosttyGridEngine::create(10, 3);
    engine->feedRaw("a");
    const Uuid first = engine->styledLines()[0].id;
    EXPECT_EQ(engine->styledLines()[0].id, first);
    const auto generation = engine->generation();
    engine->feedRaw("b");
    EXPECT_GT(engine->generation(), generation);
    EXPECT_NE(engine->styledLines()[0].id, first);
    EXPECT_EQ(engine->styledLines()[0].plainText(), "ab");
}

TEST(GhosttyRows, AlternateScreenKeepsThePrimaryUnderneath) {
    auto engine = GhosttyGridEngine::create(10, 3);
    engine->feedRaw("shell$ ");
    engine->feedRaw("\x1B[?1049h\x1B[H\x1B[2Jfull");
    EXPECT_TRUE(engine->activeScreenIsAlternate());
    EXPECT_EQ(engine->styledLines()[0].plainText(), "full");
    engine->feedRaw("\x1B[?1049l");
    EXPECT_FALSE(engine->activeScreenIsAlternate());
    EXPECT_EQ(engine->styledLines()[0].plainText(), "shell$ "); // a written space is text
    EXPECT_EQ(engine->cursorCol(), 7);
}

TEST(GhosttyRows, QueriesChangeNothingOnScreen) {
    // The library's own answers are dropped (the session gives them); the screen is untouched.
    auto engine = GhosttyGridEngine::create(10, 3);
    engine->feedRaw("x\x1B[6n\x1B[c\x1B[>c\x1B[5n");
    EXPECT_EQ(engine->styledLines()[0].plainText(), "x");
    EXPECT_EQ(engine->cursorCol(), 1);
}

TEST(GhosttyRows, FullResetFromTheProgramEndsOnThePrimaryScreen) {
    auto engine = GhosttyGridEngine::create(10, 3);
    engine->feedRaw("\x1B[?1049hfull\x1B" "c");
    EXPECT_FALSE(engine->activeScreenIsAlternate());
    EXPECT_TRUE(engine->styledLines()[0].runs.empty());
}
