#include "Race/RaceNaming.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct SlugCase {
    const char* name;
    std::string text;
    std::string expected;
};

class RaceNamingSlugTest : public ::testing::TestWithParam<SlugCase> {};

TEST_P(RaceNamingSlugTest, Slugs) {
    EXPECT_EQ(RaceNaming::slug(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RaceNamingSlugTest,
    ::testing::Values(
        SlugCase{"Sentence", "Fix the Login form!", "fix-the-login-form"},
        SlugCase{"NonAsciiLetterSeparates", "café au lait", "caf-au-lait"},
        SlugCase{"NoAsciiLetterOrDigit", "日本 ✨", ""},
        SlugCase{"Empty", "", ""},
        SlugCase{"LeadingAndTrailingSeparators", "  --Hello--World--  ", "hello-world"},
        SlugCase{"DigitsKept", "Agent 007", "agent-007"},
        SlugCase{"UnderscoreSeparates", "snake_case", "snake-case"},
        SlugCase{"CutAtTwentyFour", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
        // The cut to 24 would end in "-", which goes.
        SlugCase{"CutEndingInASeparator", "abcdefghijklmnopqrstuvw more words", "abcdefghijklmnopqrstuvw"},
        SlugCase{"LetterWithCombiningMarkSeparates", "e\u0301cole", "cole"},
        SlugCase{"DotlessCapitalLowersToTwoScalars", "\u0130stanbul", "stanbul"},
        SlugCase{"KelvinSignLowersToK", "\u212Aelvin", "kelvin"},
        SlugCase{"EmojiSeparate", "ship🚀it", "ship-it"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
