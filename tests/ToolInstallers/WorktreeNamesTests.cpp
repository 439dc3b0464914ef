#include "Git/WorktreeNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvra;

namespace {

struct QuoteCase {
    std::string word;
    std::string quoted;
};

class WorktreeShellQuote : public testing::TestWithParam<QuoteCase> {};

TEST_P(WorktreeShellQuote, GivesOneShellWord) { EXPECT_EQ(WorktreeNames::shellQuote(GetParam().word), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(Words, WorktreeShellQuote,
                         testing::Values(QuoteCase{"", "''"}, QuoteCase{"src/app-1.2_x", "src/app-1.2_x"},
                                         QuoteCase{"a b", "'a b'"}, QuoteCase{"it's", "'it'\\''s'"},
                                         QuoteCase{"~/repo", "'~/repo'"}, QuoteCase{"caf\xC3\xA9", "caf\xC3\xA9"},
                                         QuoteCase{"\xD9\xA3\xE4\xB8\xAD", "\xD9\xA3\xE4\xB8\xAD"},
                                         QuoteCase{"a:b", "'a:b'"}, QuoteCase{"$HOME", "'$HOME'"},
                                         QuoteCase{"x=1", "'x=1'"}, QuoteCase{"a\"b", "'a\"b'"}));

} // namespace
