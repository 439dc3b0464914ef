#include "Agents/ClaudePasteExpansion.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

namespace Paste = ClaudePasteExpansion;
using Placeholder = Paste::Placeholder;

struct PlaceholderRow {
    const char* name;
    std::string screen;
    std::vector<Placeholder> expected;
};

class PlaceholdersTest : public testing::TestWithParam<PlaceholderRow> {};

TEST_P(PlaceholdersTest, FindsPlaceholders) {
    EXPECT_EQ(Paste::placeholders(GetParam().screen), GetParam().expected) << GetParam().screen;
}

const PlaceholderRow placeholderRows[] = {
    {"WithLineCount", "> [Pasted text #2 +14 lines] paste again to expand", {{2, 14}}},
    {"WithoutLineCount", "[Pasted text #3]", {{3, 0}}},
    {"BoxBorderBetweenLinesBreaksIt", "│ > [Pasted text #2 +1   \n│ 4 lines]", {}},
    {"WrappedInsideNumber", "> [Pasted text #2 +1\n4 lines]", {{2, 14}}},
    {"LowerCaseP", "[pasted text #1 +3 lines]", {}},
    {"SingularLine", "[Pasted text #1 +1 line]", {}},
    {"TwoInScreenOrder", "[Pasted text #5 +2 lines] and [Pasted text #1]", {{5, 2}, {1, 0}}},
    {"RepeatsKept", "[Pasted text #1][Pasted text #1]", {{1, 0}, {1, 0}}},
    {"NonBreakingAndIdeographicSpaces", "[Pasted\xC2\xA0text\xE3\x80\x80#4 +2 lines]", {{4, 2}}},
    {"IdTooLargeSkipped", "[Pasted text #99999999999999999999] [Pasted text #7]", {{7, 0}}},
    {"CountTooLargeIsZero", "[Pasted text #7 +99999999999999999999 lines]", {{7, 0}}},
    // Arabic-Indic digits are decimal digits to the pattern but are not read as a number.
    {"NonAsciiIdSkipped", "[Pasted text #\xD9\xA3]", {}},
    {"NonAsciiCountIsZero", "[Pasted text #8 +\xD9\xA3 lines]", {{8, 0}}},
    {"BrokenThenWhole", "[Pasted text #1 +[Pasted text #2 +3 lines]", {{2, 3}}},
    {"MissingClose", "[Pasted text #1 +3 lines", {}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Screens, PlaceholdersTest, testing::ValuesIn(placeholderRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct LineBreakRow {
    const char* name;
    std::string text;
    std::int64_t expected;
};

class LineBreaksTest : public testing::TestWithParam<LineBreakRow> {};

TEST_P(LineBreaksTest, Counts) { EXPECT_EQ(Paste::lineBreaks(GetParam().text), GetParam().expected); }

const LineBreakRow lineBreakRows[] = {
    {"CrLfThenLf", "a\r\nb\nc", 2},
    {"Empty", "", 0},
    {"LoneCarriageReturn", "a\rb", 1},
    {"LfCr", "a\n\rb", 2},
    {"CrCrLf", "\r\r\n", 2},
    {"NoBreaks", "one line", 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, LineBreaksTest, testing::ValuesIn(lineBreakRows),
                         [](const auto& row) { return std::string(row.param.name); });

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

struct WorthRow {
    const char* name;
    std::string text;
    bool expected;
};

class WorthWatchingTest : public testing::TestWithParam<WorthRow> {};

TEST_P(WorthWatchingTest, Decides) { EXPECT_EQ(Paste::isWorthWatching(GetParam().text), GetParam().expected); }

const WorthRow worthRows[] = {
    {"TwoHundredSingleLine", repeated("x", 200), false},
    {"TwoHundredOneSingleLine", repeated("x", 201), true},
    {"ShortTwoLines", "12345\n6789", true},
    {"Empty", "", false},
    {"LengthLimitExceeded", repeated("x", 90'001), false},
    {"LengthLimitExceededWithBreaks", repeated("x\n", 45'001), false},
    {"AtLengthLimit", repeated("x", 90'000), true},
    {"ShellModeAfterBlanks", "  \n !ls\nmore", false},
    {"ShellModeAfterFormatCharacter", "\xE2\x80\x8B!ls\nmore", false},
    {"BangLaterIsFine", "ls !\nmore", true},
    {"HoldsOwnPlaceholder", "see [Pasted text #1 +1 lines]\nend", false},
    {"HoldsOtherPlaceholder", "see [Pasted text #1 +5 lines]\nend", true},
    {"FiftyTabsCountTwoHundred", repeated("\t", 50), false},
    {"FiftyOneTabsCountMore", repeated("\t", 51), true},
    {"HundredEmojiCountTwoHundred", repeated("\xF0\x9F\x98\x80", 100), false},
    {"HundredEmojiAndOne", repeated("\xF0\x9F\x98\x80", 100) + "x", true},
};

INSTANTIATE_TEST_SUITE_P(Texts, WorthWatchingTest, testing::ValuesIn(worthRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ClaudePasteExpansion, SquashedScreenShowsTheHint) {
    EXPECT_NE(Paste::squashed("│ [Pasted text #2 +14 lines] · paste again\n to expand ").find(Paste::expandHint),
              std::string::npos);
}

} // namespace
} // namespace kelvra
