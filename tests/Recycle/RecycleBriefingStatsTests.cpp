#include "Recycle/RecycleBriefingStats.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct StatsRow {
    std::string name;
    QString text;
    RecycleBriefingStats stats;
    QString label;
};

class Stats : public testing::TestWithParam<StatsRow> {};

TEST_P(Stats, MeasureAndLabel) {
    const RecycleBriefingStats stats = RecycleBriefingStats::measure(GetParam().text);
    EXPECT_EQ(stats.lines, GetParam().stats.lines);
    EXPECT_EQ(stats.words, GetParam().stats.words);
    EXPECT_EQ(stats.characters, GetParam().stats.characters);
    EXPECT_EQ(stats.label(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Stats,
    testing::Values(
        StatsRow{"Empty", "", {0, 0, 0}, "0 lines \u00B7 0 words \u00B7 ~0 tokens"},
        StatsRow{"OneWord", "abc", {1, 1, 3}, "1 line \u00B7 1 word \u00B7 ~1 tokens"},
        StatsRow{"FinalLineFeedAddsALine", "one two\n", {2, 2, 8}, "2 lines \u00B7 2 words \u00B7 ~2 tokens"},
        StatsRow{"WhiteSpaceRuns", "  a\t\tb \n\n c  ", {3, 3, 13}, "3 lines \u00B7 3 words \u00B7 ~3 tokens"},
        StatsRow{"GraphemeClusters", "e\u0301t\u00E9 \U0001F468\u200D\U0001F469\u200D\U0001F467", {1, 2, 5},
                 "1 line \u00B7 2 words \u00B7 ~1 tokens"},
        StatsRow{"CrLfIsOneCharacter", "a\r\nb", {2, 2, 3}, "2 lines \u00B7 2 words \u00B7 ~1 tokens"},
        StatsRow{"LargeCounts", QString(4000, u'x') + QStringLiteral("\n") + QString(1999, u'y'), {2, 2, 6000},
                 "2 lines \u00B7 2 words \u00B7 ~1.5K tokens"}),
    [](const auto& info) { return info.param.name; });

// The count skips the boundary finder between plain ASCII characters; mixed text must count as
// the finder counts the whole of it.
TEST(StatsCharacters, MatchTheBoundaryFinderOverMixedText) {
    const QStringList pieces{QStringLiteral("ab"), QStringLiteral("e\u0301"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                             QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("\u0915\u094D\u0937"),
                             QStringLiteral(" "), QStringLiteral("\u200D"), QStringLiteral("\u0600x"), QStringLiteral("\n")};
    QString text;
    for (int i = 0; i < 400; ++i)
        text += pieces[(i * 7 + i / 3) % pieces.size()];
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::int64_t expected = 0;
    while (finder.toNextBoundary() != -1)
        ++expected;
    EXPECT_EQ(RecycleBriefingStats::measure(text).characters, expected);
}

TEST(StatsCompact, ShortNumbers) {
    const std::vector<std::pair<std::int64_t, QString>> rows{
        {0, "0"},        {999, "999"},     {1000, "1K"},       {1500, "1.5K"},    {12345, "12.3K"},
        {99999, "100K"}, {100000, "100K"}, {150000, "150K"},   {2500000, "2500K"}, {1049, "1K"}};
    for (const auto& [number, text] : rows)
        EXPECT_EQ(RecycleBriefingStats::compact(number), text) << number;
}

} // namespace
} // namespace kelvra
