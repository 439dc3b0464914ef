#include "Agents/ShellWords.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct WordsRow {
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

class ShellWordsTest : public testing::TestWithParam<WordsRow> {};

TEST_P(ShellWordsTest, Splits) { EXPECT_EQ(shellWords(GetParam().line), GetParam().words) << GetParam().line; }

const WordsRow wordsRows[] = {
    {"QuotesJoinAndEmptyWordKept", "  a  'b c'd \"\" e", {"a", "b cd", "", "e"}},
    {"BackslashIsOrdinary", "a\\ b", {"a\\", "b"}},
    {"UnterminatedQuoteTakesTheRest", "'unterminated x", {"unterminated x"}},
    {"BlanksOnly", " \t\n ", {}},
    {"Empty", "", {}},
    {"AssignmentWithQuotedValue", "FOO=\"a b\" claude", {"FOO=a b", "claude"}},
    {"OtherQuoteInsideQuote", "\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
    {"TabsAndLineFeedsSeparate", "a\tb\nc", {"a", "b", "c"}},
    {"CarriageReturnLineFeedDoesNotSeparate", "a\r\nb c", {"a\r\nb", "c"}},
    {"OperatorsAreOrdinary", "a;b && c|d", {"a;b", "&&", "c|d"}},
    {"NoExpansion", "~/x $HOME", {"~/x", "$HOME"}},
    {"NonAsciiKept", "\xC3\xA9t\xC3\xA9 'na\xC3\xAFve'", {"\xC3\xA9t\xC3\xA9", "na\xC3\xAFve"}},
    {"EmptyQuotesAtEnd", "x ''", {"x", ""}},
};

INSTANTIATE_TEST_SUITE_P(Lines, ShellWordsTest, testing::ValuesIn(wordsRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
