#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Releases/ReleaseVersion.h"

namespace kelvra {
namespace {

struct VersionTextRow {
    std::string name;
    std::string text;
    std::optional<std::string> description; // nothing: not a version
};

class ReleaseVersionParseTest : public testing::TestWithParam<VersionTextRow> {};

TEST_P(ReleaseVersionParseTest, ReadsTheTextOrRefusesIt) {
    const VersionTextRow& row = GetParam();
    const auto version = ReleaseVersion::parse(row.text);
    ASSERT_EQ(version.has_value(), row.description.has_value()) << row.text;
    if (version) {
        EXPECT_EQ(version->description(), *row.description);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReleaseVersionParseTest,
    testing::Values(VersionTextRow{"Plain", "1.4.2", "1.4.2"}, VersionTextRow{"LowerV", "v1.4.2", "1.4.2"},
                    VersionTextRow{"UpperV", "V1.4.2", "1.4.2"},
                    VersionTextRow{"BlanksAndLineBreakAround", " \t v1.4.2 \r\n", "1.4.2"},
                    VersionTextRow{"UnicodeBlanksAround", "\u00A01.2\u2028", "1.2"},
                    VersionTextRow{"TrailingZeroDropped", "v1.4.0", "1.4"}, VersionTextRow{"ZeroVersion", "0.0", "0"},
                    VersionTextRow{"LeadingZeros", "007.10", "7.10"}, VersionTextRow{"Empty", "", std::nullopt},
                    VersionTextRow{"BlanksOnly", "  \n ", std::nullopt}, VersionTextRow{"LoneV", "v", std::nullopt},
                    VersionTextRow{"LoneUpperV", " V ", std::nullopt}, VersionTextRow{"DoubleV", "vv1.2", std::nullopt},
                    VersionTextRow{"VThenBlank", "v 1.2", std::nullopt}, VersionTextRow{"PlusSign", "+1.2", std::nullopt},
                    VersionTextRow{"EmptyPiece", "1..2", std::nullopt}, VersionTextRow{"LeadingDot", ".1", std::nullopt},
                    VersionTextRow{"TrailingDot", "1.", std::nullopt}, VersionTextRow{"LetterPiece", "1.x", std::nullopt},
                    VersionTextRow{"BetaSuffix", "1.2.3-beta", "1.2.3"}, VersionTextRow{"RcSuffix", "1.2.3rc1", "1.2.3"},
                    VersionTextRow{"DottedRc", "1.2.3-rc.1", "1.2.3.1"},
                    VersionTextRow{"DottedRcWithoutNumber", "1.2.3-rc.x", std::nullopt},
                    VersionTextRow{"SuperscriptInTheRun", "2\u00B2", std::nullopt},
                    VersionTextRow{"SuperscriptAfterALetter", "2a\u00B2", "2"},
                    VersionTextRow{"ArabicIndicDigit", "\u0661.2", std::nullopt},
                    VersionTextRow{"CombiningMarkOnADigit", "1.2\u0303", std::nullopt},
                    VersionTextRow{"LargestComponent", "9223372036854775807", "9223372036854775807"},
                    VersionTextRow{"ComponentPastInt64", "9223372036854775808", std::nullopt},
                    VersionTextRow{"TwentyNines", "99999999999999999999", std::nullopt},
                    VersionTextRow{"BrokenUtf8", "1.\xff", std::nullopt}),
    [](const auto& row) { return row.param.name; });

enum class Order { less, equal, greater };

struct VersionOrderRow {
    std::string name;
    std::string left;
    std::string right;
    Order order;
};

class ReleaseVersionOrderTest : public testing::TestWithParam<VersionOrderRow> {};

TEST_P(ReleaseVersionOrderTest, EveryComparisonAgrees) {
    const VersionOrderRow& row = GetParam();
    const auto a = ReleaseVersion::parse(row.left), b = ReleaseVersion::parse(row.right);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a < *b, row.order == Order::less);
    EXPECT_EQ(*a > *b, row.order == Order::greater);
    EXPECT_EQ(*a <= *b, row.order != Order::greater);
    EXPECT_EQ(*a >= *b, row.order != Order::less);
    EXPECT_EQ(*a == *b, row.order == Order::equal);
    if (row.order == Order::equal) {
        EXPECT_EQ(std::hash<ReleaseVersion>()(*a), std::hash<ReleaseVersion>()(*b));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ReleaseVersionOrderTest,
    testing::Values(VersionOrderRow{"MinorTenAfterNine", "1.10", "1.9", Order::greater},
                    VersionOrderRow{"PatchAfterNone", "1.2.1", "1.2", Order::greater},
                    VersionOrderRow{"MajorBeatsLongerMinor", "2", "1.99.99", Order::greater},
                    VersionOrderRow{"TrailingZerosAreEqual", "1.4", "v1.4.0.0", Order::equal},
                    VersionOrderRow{"SuffixIgnored", "1.2.3-beta", "1.2.3", Order::equal},
                    VersionOrderRow{"DottedRcIsLater", "1.2.3", "1.2.3-rc.1", Order::less},
                    VersionOrderRow{"SameText", "0.1.0", "0.1", Order::equal}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseVersionComponentsTest, TrailingZerosGoButOneComponentStays) {
    EXPECT_EQ(ReleaseVersion({1, 0, 0}).components(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ReleaseVersion({0, 0}).components(), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(ReleaseVersion({1, 0, 2, 0}).description(), "1.0.2");
    EXPECT_EQ(ReleaseVersion({}).description(), "");
    // Only a list handed in can hold a negative component; it orders by its sign.
    EXPECT_LT(ReleaseVersion({1, -1}), ReleaseVersion({1}));
}

} // namespace
} // namespace kelvra
