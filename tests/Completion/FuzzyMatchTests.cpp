#include "Completion/FuzzyMatch.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kelvra;

namespace {

struct ScoreRow {
    std::string name;
    std::string query;
    std::string candidate;
    std::optional<int> score;
};

class FuzzyScore : public testing::TestWithParam<ScoreRow> {};

TEST_P(FuzzyScore, ScoresAsTheRulesAdd) {
    EXPECT_EQ(FuzzyMatch::score(GetParam().query, GetParam().candidate), GetParam().score);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FuzzyScore,
    testing::Values(
        // g at 0: 1 + 5; s after the space: 1 + 4; 11 - 10/8.
        ScoreRow{"InitialsAfterSeparator", "gs", "git status", 10},
        // s after the space: 1 + 4; t consecutive: 1 + 5; 11 - 1.
        ScoreRow{"ConsecutiveRun", "st", "git status", 10},
        ScoreRow{"EmptyQueryScoresZero", "", "", 0},
        ScoreRow{"EmptyQueryAgainstText", "", "anything", 0},
        ScoreRow{"OutOfOrderMisses", "ba", "ab", std::nullopt},
        ScoreRow{"QueryLongerThanCandidate", "abc", "ab", std::nullopt},
        ScoreRow{"CaseIgnored", "RV", "review", 1 + 5 + 1 + 0},
        ScoreRow{"CapitalsScoreAsLowerCase", "GS", "git status", 10},
        ScoreRow{"EmptyCandidateMisses", "a", "", std::nullopt},
        // "t" takes the "t" at 2; no "g" follows it.
        ScoreRow{"GreedyNeverLooksBack", "tg", "git", std::nullopt},
        // Greedy: "a" takes index 0, so "ab" is not found as the later consecutive pair.
        ScoreRow{"GreedyTakesFirstNotBest", "ab", "a-xab", 6 + 1 + 0},
        // r at 0 (6), e consecutive (6), v greedy at 2 (6): 18 - 6/8.
        ScoreRow{"GreedyFirstOccurrence", "rev", "review", 18},
        // Long candidates lose a point per 8 characters and may go negative.
        ScoreRow{"LengthPenaltyBelowZero", "z", std::string(40, 'a') + "z", 1 - 41 / 8},
        ScoreRow{"UnicodeLowerCasing", "É", "éclair", 6 - 0},
        // NFD é in the query matches NFC é in the candidate: one character each.
        ScoreRow{"CanonicalEquivalence", "e\xCC\x81", "caf\xC3\xA9", 1},
        // After "é" (a letter) no separator bonus; after "-" there is one.
        ScoreRow{"LetterBeforeIsNoSeparator", "x", "\xC3\xA9x", 1},
        ScoreRow{"SeparatorBonusAfterHyphen", "x", "\xC3\xA9-x", 1 + 4},
        // A CR LF pair is one character: "ab\r\nc" is 4 characters, "c" follows a separator.
        ScoreRow{"CrLfIsOneCharacter", "c", "ab\r\nc", 1 + 4}),
    [](const auto& row) { return test::rowName(row); });

TEST(FuzzyRanking, BestFirstWithEqualScoresInGivenOrder) {
    const std::vector<std::string_view> candidates{"prepare-review", "review", "rev", "nothing", "re-view"};
    // review and rev: 6 + 6 + 6; re-view: 6 + 6 + 5 (v after "-"); prepare-review: 1 + 6 + 1 - 1.
    const auto order = FuzzyMatch::ranked("rev", candidates, 10);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], 1u);
    EXPECT_EQ(order[1], 2u);
    EXPECT_EQ(order[2], 4u);
    EXPECT_EQ(order[3], 0u);
    EXPECT_EQ(FuzzyMatch::ranked("rev", candidates, 2), (std::vector<std::size_t>{1, 2}));
}

} // namespace
