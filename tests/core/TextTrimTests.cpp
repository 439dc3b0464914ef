#include "core/TextTrim.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvra;

namespace {

struct TrimCase {
    const char* name;
    const char* text;
    const char* whitespaceAndNewlines;
    const char* spacesAndTabs;
};

class TextTrimTable : public ::testing::TestWithParam<TrimCase> {};

} // namespace

TEST_P(TextTrimTable, RemovesOnlyWholeBlankCharactersAtTheEnds) {
    EXPECT_EQ(TextTrim::whitespaceAndNewlines(GetParam().text), GetParam().whitespaceAndNewlines);
    EXPECT_EQ(TextTrim::spacesAndTabs(GetParam().text), GetParam().spacesAndTabs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextTrimTable,
    ::testing::Values(TrimCase{"Empty", "", "", ""},
                      TrimCase{"InnerBlanksStay", "a \t\u00A0b", "a \t\u00A0b", "a \t\u00A0b"},
                      TrimCase{"AsciiBlanksAndLineEnds", " \t\r\n x y \n\v\f", "x y", "\r\n x y \n\v\f"},
                      TrimCase{"OnlyBlanks", " \u00A0\n\t", "", "\n"},
                      TrimCase{"NoBreakIdeographicAndEmSpaces", "\u00A0\u3000x\u2003\u202F", "x", "x"},
                      TrimCase{"LineSeparatorsAndNextLineAreNotSpaces", "\u2028\u0085x\u2029", "x",
                               "\u2028\u0085x\u2029"},
                      TrimCase{"ZeroWidthSpaceIsNoBlank", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
                      TrimCase{"MongolianVowelSeparatorIsNoBlank", "\u180Ex", "\u180Ex", "\u180Ex"},
                      TrimCase{"StrayContinuationByteIsNoBlank", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
                      TrimCase{"TruncatedWideSpaceStays", "x\xE2\x80", "x\xE2\x80", "x\xE2\x80"},
                      TrimCase{"BlankAfterInvalidBytesGoes", "x\xF0\u3000", "x\xF0", "x\xF0"}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

struct SlashCase {
    const char* name;
    const char* text;
    const char* trimmed;
};

class TrailingSlashTable : public ::testing::TestWithParam<SlashCase> {};

} // namespace

TEST_P(TrailingSlashTable, RemovesSlashesWhileMoreThanOneCharacterRemains) {
    EXPECT_EQ(TextTrim::trimmedTrailingSlash(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Texts, TrailingSlashTable,
                         ::testing::Values(SlashCase{"Empty", "", ""}, SlashCase{"LoneSlashStays", "/", "/"},
                                           SlashCase{"OnlySlashesLeaveOne", "///", "/"},
                                           SlashCase{"TwoTrailingSlashesBothGo", "/a/b//", "/a/b"},
                                           SlashCase{"InnerSlashesStay", "a//b", "a//b"},
                                           SlashCase{"RelativeFolder", "cfg/", "cfg"}),
                         [](const auto& row) { return std::string(row.param.name); });
