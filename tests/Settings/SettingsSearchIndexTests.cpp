#include "Settings/SettingsSearchIndex.h"

#include "Input/ShortcutAction.h"
#include "Integrations/InternalIntegrations.h"
#include "MCP/MCPConnector.h"
#include "Setup/SetupCatalog.h"
#include "Theme/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace kelvra {
namespace {

namespace Index = SettingsSearchIndex;

std::vector<std::string> titles(const std::vector<SettingsSearchEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.title);
    return result;
}

bool containsTitle(const std::vector<SettingsSearchEntry>& entries, const std::string& title) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.title == title; });
}

struct NormalizeRow {
    const char* name;
    const char* text;
    const char* normal;
};

class NormalizeTest : public testing::TestWithParam<NormalizeRow> {};

TEST_P(NormalizeTest, Folds) {
    EXPECT_EQ(Index::normalize(GetParam().text), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeTest,
    testing::Values(NormalizeRow{"Case", "Font SIZE", "font size"},
                    NormalizeRow{"Punctuation", "  font--size!? ", "font size"},
                    NormalizeRow{"Diacritics", "Caf\xc3\xa9 \xc3\x85ngstr\xc3\xb6m", "cafe angstrom"},
                    NormalizeRow{"CombiningMarks", "Cafe\xcc\x81", "cafe"},
                    NormalizeRow{"FullWidth", "\xef\xbc\xa6\xef\xbd\x8f\xef\xbd\x8e\xef\xbd\x94", "font"},
                    NormalizeRow{"Symbols", "⌘ & → ✓", ""}, NormalizeRow{"Digits", "OSC 777", "osc 777"},
                    NormalizeRow{"CurlyQuotes", "pane’s “Pasted text”", "pane s pasted text"},
                    NormalizeRow{"NonLatinLetters", "Ελληνικά", "ελληνικα"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsSearchIndexTest, CoversEveryKindOfEntryInOrder) {
    const auto all = Index::entries(true);
    const std::size_t themes = Theme::bundled().size();
    const std::size_t steps = SetupCatalog::steps(true).size();
    ASSERT_EQ(all.size(),
              79 + themes + shortcutActionCount + 3 + 8 + MCPConnector::catalog().size() + 3 + steps);
    EXPECT_EQ(all.front().id(), "appearance/themes/Themes");
    EXPECT_EQ(all[78].id(), "security/password/Change password");
    EXPECT_EQ(all[79].title, Theme::bundled().front().name);
    const auto& firstAction = all[79 + themes];
    EXPECT_EQ(firstAction.id(), "keyboard/shortcut-newTab/New Tab");
    EXPECT_EQ(firstAction.summary, "Customize this keyboard shortcut in workspace & tabs.");
    EXPECT_EQ(all[79 + themes + 38].summary, "Customize this keyboard shortcut in app.");
    EXPECT_EQ(all[79 + themes + 37].summary, "Customize this keyboard shortcut in edit & search.");
    const std::size_t providers = 79 + themes + shortcutActionCount + 3;
    EXPECT_EQ(titles({all.begin() + long(providers), all.begin() + long(providers + 8)}),
              (std::vector<std::string>{"Claude Code usage", "Codex usage", "Droid usage", "Copilot usage",
                                        "OpenCode usage", "Kimi Code usage", "Cursor usage", "Grok usage"}));
    EXPECT_EQ(all[providers].keywords, "meters tokens spend rate limits Claude Code");
    EXPECT_EQ(all[providers + 1].keywords, "meters tokens spend rate limits ");
    const auto& context7 = all[providers + 8 + 9];
    EXPECT_EQ(context7.id(), "connections/connector-context7/Context7");
    EXPECT_EQ(
        context7.keywords,
        "mcp connector server connect disconnect sync API key (ctx7sk-…) — optional, lifts rate limits");
    EXPECT_EQ(all[providers + 18].title, "GitHub account");
    EXPECT_EQ(all[providers + 21].id(), "setup/setup-xcode-clt/Xcode Command Line Tools");
    EXPECT_EQ(all.back().keywords, "dependency doctor install probe permissions");
    // Ids are unique, so each result names one place.
    std::set<std::string> ids;
    for (const auto& entry : all)
        EXPECT_TRUE(ids.insert(entry.id()).second) << entry.id();
}

TEST(SettingsSearchIndexTest, InternalPlatformEntriesOnlyWhenOffered) {
    const auto on = Index::entries(true);
    const auto off = Index::entries(false);
    EXPECT_EQ(on.size(), off.size() + 2);
    for (const auto& entry : off)
        EXPECT_TRUE(entry.anchor != "quennmark time" && entry.anchor != "setup-quennmark-token")
            << entry.id();
    EXPECT_TRUE(containsTitle(on, "Quennmark Time API token"));
    EXPECT_TRUE(containsTitle(on, "Quennmark Time token"));
}

TEST(SettingsSearchIndexTest, QueriesWithoutLettersOrDigitsFindNothing) {
    for (const char* query : {"", "   ", "?! -- ⌘ &"})
        EXPECT_TRUE(Index::search(query).empty()) << query;
}

// The same words in any case, accents, width or punctuation find the same entries.
TEST(SettingsSearchIndexTest, FoldedQueriesFindTheSame) {
    const auto plain = Index::search("font size");
    ASSERT_FALSE(plain.empty());
    for (const char* query : {"FONT SIZE", "Font-Size", "  font...size ", "f\xc3\xb3nt s\xc3\xaeze",
                              "\xef\xbc\xa6\xef\xbd\x8f\xef\xbd\x8e\xef\xbd\x94 size"})
        EXPECT_EQ(Index::search(query), plain) << query;
    EXPECT_EQ(plain.front().title, "Font size");
}

TEST(SettingsSearchIndexTest, WordsMayComeInAnyOrderFromAnyField) {
    // Two keywords of the Themes entry, reversed.
    EXPECT_TRUE(containsTitle(Index::search("tint colour"), "Themes"));
    // Title, summary, keyword, page label and anchor at once.
    EXPECT_TRUE(
        containsTitle(Index::search("lock inactivity idle autolock security auto"), "Lock after inactivity"));
}

TEST(SettingsSearchIndexTest, PageLabelFindsItsPage) {
    const auto found = titles(Index::search("security"));
    for (const char* title :
         {"Lock after inactivity", "Lock immediately", "Change password"})
        EXPECT_NE(std::find(found.begin(), found.end(), title), found.end()) << title;
    EXPECT_FALSE(titles(Index::search("agent accounts")).empty());
}

// The app lock is password-only here: no page or entry may offer a fingerprint unlock.
TEST(SettingsSearchIndexTest, NothingOffersBiometricUnlock) {
    std::vector<std::string> texts;
    for (const auto& entry : Index::entries(true))
        texts.insert(texts.end(), {entry.title, entry.summary, entry.keywords});
    for (SettingsCategory category : allSettingsCategories())
        texts.push_back(subtitle(category, true));
    for (std::string text : texts) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* word : {"touch id", "fingerprint", "biometric"})
            EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
}

TEST(SettingsSearchIndexTest, InternalPlatformCannotBeFoundWhenOff) {
    // The process flag is off in tests unless KELVRA_INTERNAL=1 or KELVRA_TEST_RUN=1 is set.
    if (InternalIntegrations::quennmark())
        GTEST_SKIP() << "internal integration on in this environment";
    EXPECT_FALSE(containsTitle(Index::search("quennmark"), "Quennmark Time API token"));
    EXPECT_FALSE(containsTitle(Index::search("quennmark token"), "Quennmark Time token"));
}

struct RankRow {
    const char* name;
    const char* query;
    std::vector<std::string> firstTitles; // the head of the ranked results, in order
};

class SearchRankingTest : public testing::TestWithParam<RankRow> {};

TEST_P(SearchRankingTest, RanksBestFirst) {
    const auto found = titles(Index::search(GetParam().query));
    ASSERT_GE(found.size(), GetParam().firstTitles.size());
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + long(GetParam().firstTitles.size())),
              GetParam().firstTitles);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchRankingTest,
    testing::Values(
        // 1310 for the exact title, then the theme entries through their anchor (score 0 unless
        // their names hold the word) after the other rows that mention themes.
        RankRow{"ExactTitleFirst", "themes", {"Themes"}},
        // 1000 + 200 + 100 + 10 + 10.
        RankRow{"ExactTitleWithHyphen", "Font-Size", {"Font size"}},
        // 310 each for titles starting with the word, then 110 for titles holding it inside a
        // word, each pair in index order.
        RankRow{"PrefixBeforeInsideWord",
                "lock",
                {"Lock after inactivity", "Lock immediately", "Lock Kelvra", "Block dividers"}},
        // Equal scores keep the order of the tables: the fixed rows before the shortcut rows.
        RankRow{"TiesKeepIndexOrder", "split", {"Split Right", "Split Down"}},
        RankRow{"ProviderTitles", "codex usage", {"Codex usage"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsSearchIndexTest, ThemeNamesMatchThroughTheirAnchor) {
    const auto found = Index::search("themes");
    const std::size_t themeEntries = std::count_if(found.begin(), found.end(), [](const auto& e) {
        return e.anchor == "themes" && e.summary == "Apply this theme to every surface.";
    });
    EXPECT_EQ(themeEntries, Theme::bundled().size());
}

} // namespace
} // namespace kelvra
