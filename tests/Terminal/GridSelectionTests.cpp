#include "Terminal/GridSelectionSpans.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace kelvra {
namespace {

// --- Spans and words ------------------------------------------------------------------------

TEST(GridSelectionSpans, MiddleRowsAreWholeAndTheEndsFollowTheSelection) {
    const GridSelection forward{{2, 5}, {4, 3}};
    const GridSelection backward{{4, 3}, {2, 5}};
    for (const GridSelection& selection : {forward, backward}) {
        EXPECT_EQ(columnSpan(selection, 2, 10), (GridColumnRange{5, 9}));
        EXPECT_EQ(columnSpan(selection, 3, 10), (GridColumnRange{0, 9}));
        EXPECT_EQ(columnSpan(selection, 4, 10), (GridColumnRange{0, 3}));
        EXPECT_FALSE(columnSpan(selection, 1, 10));
        EXPECT_FALSE(columnSpan(selection, 5, 10));
    }
    EXPECT_FALSE(columnSpan({{0, 12}, {0, 14}}, 0, 10)); // starts past the last column
    EXPECT_EQ(columnSpan({{0, 8}, {0, 14}}, 0, 10), (GridColumnRange{8, 9}));
}

struct WordCase {
    const char* name;
    std::string line;
    std::int64_t column;
    std::optional<GridColumnRange> expected;
};

class GridSelectionWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(GridSelectionWord, SelectsTheRun) {
    EXPECT_EQ(GridSelectionText::wordSpan(GetParam().line, GetParam().column), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridSelectionWord,
    ::testing::Values(WordCase{"PathWithDotAndSlash", "foo.bar/baz qux", 0, GridColumnRange{0, 10}},
                      WordCase{"PathFromItsEnd", "foo.bar/baz qux", 10, GridColumnRange{0, 10}},
                      WordCase{"LoneSpace", "foo.bar/baz qux", 11, GridColumnRange{11, 11}},
                      WordCase{"SpaceRun", "a   b", 2, GridColumnRange{1, 3}},
                      WordCase{"Parenthesis", "f(x)", 1, GridColumnRange{1, 1}},
                      WordCase{"UnicodeLetters", "\u00e9t\u00e9 ok", 1, GridColumnRange{0, 2}},
                      WordCase{"OutsideTheLine", "abc", 3, std::nullopt},
                      WordCase{"NegativeColumn", "abc", -1, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GridSelectionText, ExtractDropsTrailingSpacesPerRow) {
    const std::vector<std::string> lines{"hello world", "  abc  ", "xyz"};
    EXPECT_EQ(GridSelectionText::extract(lines, {{0, 5}, {2, 2}}), " world\n  abc\nxyz");
}

} // namespace
} // namespace kelvra
