#include "core/ShellQuote.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvra;

namespace {

struct QuoteRow {
    std::string name;
    std::string text;
    std::string escaped;
    std::string doubleQuoted;
};

class ShellQuoting : public testing::TestWithParam<QuoteRow> {};

TEST_P(ShellQuoting, EscapesAndDoubleQuotes) {
    EXPECT_EQ(ShellQuote::escape(GetParam().text), GetParam().escaped);
    EXPECT_EQ(ShellQuote::doubleQuoted(GetParam().text), GetParam().doubleQuoted);
    // Backslash escaping undoes exactly, wherever no $'...' form was needed.
    if (!ShellQuote::hasUnprintable(GetParam().text)) {
        EXPECT_EQ(ShellQuote::unescape(GetParam().escaped), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellQuoting,
    testing::Values(QuoteRow{"Plain", "src/a.txt", "src/a.txt", "\"src/a.txt\""},
                    QuoteRow{"Blank", "my file", "my\\ file", "\"my file\""},
                    QuoteRow{"DollarAndQuote", "$x \"y\"", "\\$x\\ \\\"y\\\"", "\"\\$x \\\"y\\\"\""},
                    QuoteRow{"BacktickAndBackslash", "`a\\`", "\\`a\\\\\\`", "\"\\`a\\\\\\`\""},
                    QuoteRow{"EveryShellCharacter", " \\\"'`$&|;()<>*?[]{}#~",
                             "\\ \\\\\\\"\\'\\`\\$\\&\\|\\;\\(\\)\\<\\>\\*\\?\\[\\]\\{\\}\\#\\~",
                             "\" \\\\\\\"'\\`\\$&|;()<>*?[]{}#~\""},
                    QuoteRow{"HistoryAndZshExpansions", "!=^", "\\!\\=\\^", "\"\"'!'\"=^\""},
                    QuoteRow{"UnicodeStaysLiteral", "caf\xC3\xA9", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
                    QuoteRow{"LineFeedAsHex", "a\nb's!", "$'a\\x0Ab\\x27s\\x21'", "$'a\\x0Ab\\x27s\\x21'"},
                    QuoteRow{"EscapeAndDelete", "\x1b[m\x7f", "$'\\x1B[m\\x7F'", "$'\\x1B[m\\x7F'"},
                    QuoteRow{"C1ControlAsBytes", "x\xC2\x9B", "$'x\\xC2\\x9B'", "$'x\\xC2\\x9B'"},
                    QuoteRow{"InvalidUtf8AsBytes", "caf\xC3\xA9\xFF", "$'caf\xC3\xA9\\xFF'", "$'caf\xC3\xA9\\xFF'"},
                    QuoteRow{"TabIsAKeyToo", "\\\t", "$'\\x5C\\x09'", "$'\\x5C\\x09'"}),
    [](const auto& row) { return test::rowName(row); });

struct UnescapeRow {
    std::string name;
    std::string text;
    std::string unescaped;
};

class ShellUnescaping : public testing::TestWithParam<UnescapeRow> {};

TEST_P(ShellUnescaping, DropsEscapingBackslashes) {
    EXPECT_EQ(ShellQuote::unescape(GetParam().text), GetParam().unescaped);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellUnescaping,
                         testing::Values(UnescapeRow{"EscapedBlank", "my\\ file", "my file"},
                                         UnescapeRow{"TwoBackslashesGiveOne", "a\\\\b", "a\\b"},
                                         UnescapeRow{"TrailingBackslashStays", "a\\", "a\\"},
                                         UnescapeRow{"EscapedTrailingBackslash", "a\\\\\\", "a\\\\"},
                                         UnescapeRow{"Empty", "", ""}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
