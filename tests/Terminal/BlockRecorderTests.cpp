#include "Terminal/BlockRecorder.h"

#include <gtest/gtest.h>

#include <deque>

#include "TerminalFeed.h"

using namespace kelvra;
using kelvra::test::feed;
using kelvra::test::plainTexts;
using Lines = std::vector<std::string>;

namespace {

struct RecorderCase {
    const char* name;
    std::string stream;
    Lines live;
    Lines final;
};

class BlockRecorderTable : public ::testing::TestWithParam<RecorderCase> {};

} // namespace

TEST_P(BlockRecorderTable, Snapshots) {
    BlockRecorder recorder;
    feed(recorder, GetParam().stream);
    EXPECT_EQ(plainTexts(recorder.snapshot()), GetParam().live);
    EXPECT_EQ(plainTexts(recorder.finalSnapshot()), GetParam().final);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BlockRecorderTable,
    ::testing::Values(
        RecorderCase{"CarriageReturnOverwrites", "ab\rX", {"Xb"}, {"Xb"}},
        RecorderCase{"BackspaceOverwrites", "abc\b\bZ", {"aZc"}, {"aZc"}},
        RecorderCase{"BackspaceAtColumnZero", "\bq", {"q"}, {"q"}},
        RecorderCase{"TabPadsToNextStop", "a\tb", {"a       b"}, {"a       b"}},
        RecorderCase{"TabAtStopMovesAFullStop", "12345678\tx", {"12345678        x"}, {"12345678        x"}},
        RecorderCase{"ForwardPadsWithSpaces", "\x1B[3Cx", {"   x"}, {"   x"}},
        RecorderCase{"EraseToStart", "abcdef\r\x1B[2C\x1B[1K", {"   def"}, {"   def"}},
        RecorderCase{"EraseToEnd", "abcdef\r\x1B[2C\x1B[0K", {"ab"}, {"ab"}},
        RecorderCase{"EraseWholeLine", "abcdef\x1B[2K", {""}, {}},
        RecorderCase{"TwoLines", "a\nb\n", {"a", "b"}, {"a", "b"}},
        RecorderCase{"ErasedProgressLine", "working\r\x1B[2K", {""}, {}},
        RecorderCase{"ProgressRedrawn", "10%\r\x1B[2K20%\r\x1B[2K30%\n", {"30%"}, {"30%"}},
        RecorderCase{"PrintedEmptyLinesStay", "a\n\n\n", {"a", "", ""}, {"a", "", ""}},
        RecorderCase{"LineFeedReturnsToStart", "abc\ndef", {"abc", "def"}, {"abc", "def"}},
        RecorderCase{"EraseDisplayBelow", "a\nb\nc\x1B[2A\x1B[J", {"a"}, {"a"}},
        RecorderCase{"EraseDisplayBelowKeepsAbove", "a\nbc\nd\x1B[1A\r\x1B[1C\x1B[J", {"a", "b"}, {"a", "b"}},
        RecorderCase{"CursorUpRewritesLine", "one\ntwo\n\x1B[2AONE\n", {"ONE", "two"}, {"ONE", "two"}},
        RecorderCase{"CursorDownAddsLines", "a\x1B[2Bb", {"a", "", " b"}, {"a", "", " b"}},
        RecorderCase{"CursorPositionClampsToLastLine", "a\nb\x1B[99;2Hz", {"a", "bz"}, {"a", "bz"}},
        RecorderCase{"ColumnAbsolute", "abcdef\x1B[3GX", {"abXdef"}, {"abXdef"}},
        RecorderCase{"ColumnAbsoluteZero", "abc\x1B[0GX", {"Xbc"}, {"Xbc"}},
        RecorderCase{"HideCursorIgnored", "a\x1B[?25lb", {"ab"}, {"ab"}},
        RecorderCase{"GreaterThanSgrIgnored", "a\x1B[>4;1mb", {"ab"}, {"ab"}},
        RecorderCase{"OscIgnored", "a\x1B]0;title\x07" "b", {"ab"}, {"ab"}},
        RecorderCase{"ModeQueryAndSaveIgnored", "a\x1B[?1049$p\x1B[?1049sb", {"ab"}, {"ab"}},
        RecorderCase{"Sgr0ViaCharsetLeavesNoStrayB", "x\x1B(B\x1B[my", {"xy"}, {"xy"}},
        RecorderCase{"CombiningMarkSharesCell", "e\xCC\x81x\rY", {"Yx"}, {"Yx"}},
        RecorderCase{"WideCharacterTakesOneCell", "\xE4\xB8\xAD" "ab\r\x1B[1CX", {"\xE4\xB8\xAD" "Xb"}, {"\xE4\xB8\xAD" "Xb"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BlockRecorder, LineCapDropsOldestLines) {
    BlockRecorder recorder(3);
    feed(recorder, "1\n2\n3\n4\n5\n");
    EXPECT_EQ(recorder.lineCount(), 3);
    EXPECT_EQ(recorder.truncatedLineCount(), 3);
    EXPECT_EQ(plainTexts(recorder.finalSnapshot()), (Lines{"4", "5"}));
}

TEST(BlockRecorder, LinesPastTheCapStartEmpty) {
    // Each new line at the cap takes over the storage of the line that left: nothing of the old
    // text, style or erase mark may show through.
    BlockRecorder recorder(2);
    feed(recorder, "\x1B[31mlong red line\x1B[m\nerased\x1B[2K\nab\ncd\n\x1B[3Cx");
    EXPECT_EQ(recorder.truncatedLineCount(), 3);
    const auto lines = recorder.snapshot();
    EXPECT_EQ(plainTexts(lines), (Lines{"cd", "   x"}));
    ASSERT_EQ(lines[1].runs.size(), 1u);
    EXPECT_EQ(lines[1].runs[0].style, TextStyle::plain());
    EXPECT_EQ(plainTexts(recorder.finalSnapshot()), (Lines{"cd", "   x"}));
}

TEST(BlockRecorder, TextRunsOverwriteExtendAndPad) {
    BlockRecorder recorder;
    feed(recorder, "0123456789\r\x1B[4Cabcdefghij\x1B[3C\x1B[1mXY\x1B[m\r\x1B[2Cz\xC3\xA9q");
    const auto lines = recorder.snapshot();
    EXPECT_EQ(plainTexts(lines), (Lines{"01z\xC3\xA9qbcdefghij   XY"}));
    ASSERT_EQ(lines[0].runs.size(), 2u);
    EXPECT_EQ(lines[0].runs[0].text, "01z\xC3\xA9qbcdefghij   ");
    EXPECT_TRUE(lines[0].runs[1].style.bold);
    EXPECT_EQ(lines[0].runs[1].text, "XY");
    EXPECT_EQ(recorder.cursorCol(), 5);
}

TEST(BlockRecorder, EraseDisplayKeepsTruncatedCount) {
    BlockRecorder recorder(10);
    for (int i = 0; i < 50; ++i)
        feed(recorder, "line\n");
    const auto truncated = recorder.truncatedLineCount();
    feed(recorder, "\x1B[2J");
    EXPECT_EQ(recorder.lineCount(), 1);
    EXPECT_EQ(recorder.cursorRow(), 0);
    EXPECT_EQ(recorder.cursorCol(), 0);
    EXPECT_EQ(recorder.truncatedLineCount(), truncated);
}

TEST(BlockRecorder, CursorDownOnOneLine) {
    BlockRecorder recorder;
    feed(recorder, "\x1B[5B");
    EXPECT_EQ(recorder.lineCount(), 6);
    EXPECT_EQ(recorder.cursorRow(), 5);
}

TEST(BlockRecorder, HugeCountsStayBounded) {
    // Counts straight from the stream must neither exhaust memory nor overflow.
    BlockRecorder recorder(100);
    feed(recorder, "\x1B[9223372036854775807B\x1B[9223372036854775807Cx\x1B[9223372036854775807Gy"
                   "\x1B[-9223372036854775808G\x1B[1;9223372036854775807Hz\x1B[9223372036854775807A");
    EXPECT_EQ(recorder.lineCount(), 100);
    const auto lines = recorder.snapshot();
    EXPECT_LE(lines.back().plainText().size(), std::size_t(BlockRecorder::kMaxMoveColumn) + 2);
    EXPECT_EQ(recorder.cursorRow(), 0);
}

TEST(BlockRecorder, StylesBecomeMergedRuns) {
    BlockRecorder recorder;
    feed(recorder, "a\x1B[31mbc\x1B[39m\x1B[mde");
    const auto lines = recorder.snapshot();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 3u);
    EXPECT_EQ(lines[0].runs[1].text, "bc");
    EXPECT_EQ(lines[0].runs[1].style.foreground, TermColor::ansi(1));
    EXPECT_EQ(lines[0].runs[2].text, "de");
    EXPECT_EQ(lines[0].runs[2].style, TextStyle::plain());
}

TEST(BlockRecorder, PaddingIsPlainButTabSpacesCarryTheStyle) {
    BlockRecorder recorder;
    feed(recorder, "\x1B[41m\x1B[2Cx\tz");
    const auto lines = recorder.snapshot();
    ASSERT_EQ(lines[0].runs.size(), 2u);
    EXPECT_EQ(lines[0].runs[0].text, "  ");
    EXPECT_EQ(lines[0].runs[0].style, TextStyle::plain());
    EXPECT_EQ(lines[0].runs[1].text, "x     z");
    EXPECT_EQ(lines[0].runs[1].style.background, TermColor::ansi(1));
}

TEST(BlockRecorder, UnchangedLinesKeepTheirIdentity) {
    BlockRecorder recorder;
    feed(recorder, "first\nsecond");
    const auto before = recorder.snapshot();
    feed(recorder, "!");
    const auto after = recorder.snapshot();
    EXPECT_EQ(before[0].id, after[0].id);
    EXPECT_NE(before[1].id, after[1].id);
}

TEST(BlockRecorder, UpdatedSnapshotFollowsTheLiveSnapshot) {
    // Chunks that append, redraw a progress line, move up, drop lines at the cap and clear.
    const std::vector<std::string> chunks = {
        "one\ntwo\nthr",  "ee\n\x1B[31mfour\x1B[m\n", "10%\r\x1B[2K", "20%\r\x1B[2K",    "done\n\x1B[3Aup\n",
        "a\nb\nc\nd\n", "e\n",                       "\x1B[2J",        "after clear\n\n", "\x1B[Jtail"};
    BlockRecorder recorder(5);
    AnsiParser parser;
    std::deque<StyledLine> kept;
    for (const std::string& chunk : chunks) {
        parser.feed(chunk, [&](const AnsiToken& t) { recorder.handle(t); });
        recorder.updateSnapshot(kept);
        const auto live = recorder.snapshot();
        EXPECT_EQ(std::vector<StyledLine>(kept.begin(), kept.end()), live) << chunk; // text, styles, ids
    }
    // A caller that starts over with an empty vector gets the whole output.
    std::deque<StyledLine> fresh;
    recorder.updateSnapshot(fresh);
    EXPECT_EQ(std::vector<StyledLine>(fresh.begin(), fresh.end()), recorder.snapshot());
}

TEST(BlockRecorder, CombiningMarkInTheNextChunkJoinsItsBase) {
    BlockRecorder recorder;
    AnsiParser parser;
    for (std::string_view chunk : {"e", "\xCC\x81", "x"})
        parser.feed(chunk, [&](const AnsiToken& t) { recorder.handle(t); });
    EXPECT_EQ(plainTexts(recorder.snapshot()), (Lines{"e\xCC\x81x"}));
    EXPECT_EQ(recorder.cursorCol(), 2);
}

TEST(BlockRecorder, ManyDistinctColoursStayCorrect) {
    // Enough distinct styles to force the style table to compact and renumber cells.
    BlockRecorder recorder;
    std::string stream;
    for (int i = 0; i < 20000; ++i)
        stream += "\x1B[38;2;" + std::to_string(i % 256) + ";" + std::to_string(i / 256) + ";7mx\r\n";
    feed(recorder, stream);
    const auto lines = recorder.finalSnapshot();
    ASSERT_EQ(lines.size(), 9999u); // the cap holds the empty line after the last line feed too
    // Every line keeps its own colour through the table's growth and renumbering.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto i = int(k) + 10001;
        ASSERT_EQ(lines[k].runs.at(0).style.foreground, TermColor::rgb(std::uint8_t(i % 256), std::uint8_t(i / 256), 7)) << k;
    }
}
