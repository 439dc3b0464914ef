#include "Completion/CommandHistory.h"
#include "Completion/FuzzyMatch.h"

#include "support/FileMode.h"
#include "support/TempDir.h"
#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace kelvra;
using namespace std::chrono_literals;

namespace {

const Date kHistoryEpoch = IsoDate::fromUnixSeconds(1'750'000'000);

// A history in a temporary data directory whose clock moves one second per record unless told.
class HistoryFixture : public testing::Test {
protected:
    std::filesystem::path file() const { return m_dir.path() / "history.json"; }
    std::unique_ptr<CommandHistory> open() {
        return std::make_unique<CommandHistory>(file(), [this] { return m_clock; });
    }
    void tick(std::chrono::seconds by = 1s) { m_clock += by; }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir m_dir{"kelvra-history"};
    Date m_clock = kHistoryEpoch;
};

std::vector<std::string> commandsOf(const std::vector<CommandHistory::Entry>& entries) {
    std::vector<std::string> commands;
    for (const auto& entry : entries)
        commands.push_back(entry.command);
    return commands;
}

TEST_F(HistoryFixture, RecordingTrimsAndMergesARepeatedCommand) {
    auto history = open();
    int changes = 0;
    QObject::connect(history.get(), &CommandHistory::entriesChanged, [&] { ++changes; });
    history->record("git status", "/work/a");
    tick();
    history->record("  \tgit status \n", "/work/b ");
    history->record("Git status", "/work/c");
    ASSERT_EQ(history->entries().size(), 2u);
    const auto& merged = history->entries()[0];
    EXPECT_EQ(merged.command, "git status");
    EXPECT_EQ(merged.useCount, 2);
    EXPECT_EQ(merged.workingDirectory, "/work/b ");
    EXPECT_EQ(merged.lastUsed, kHistoryEpoch + 1s);
    EXPECT_EQ(history->entries()[1].command, "Git status");
    EXPECT_EQ(changes, 3);
}

TEST_F(HistoryFixture, ABlankCommandChangesAndWritesNothing) {
    auto history = open();
    int changes = 0;
    QObject::connect(history.get(), &CommandHistory::entriesChanged, [&] { ++changes; });
    history->record(" \t\n\r\n\xE2\x80\x83", "/work");
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(HistoryFixture, TheCommandAfterTheCapEvictsTheOldestAndLeavesTheListSortedByUse) {
    // A full history whose stored order is not the order of use: the last entry is the oldest.
    std::vector<CommandHistory::Entry> full;
    for (std::size_t i = 0; i < CommandHistory::maxEntries; ++i)
        full.push_back({Uuid::random(), "cmd " + std::to_string(i), "/w",
                        kHistoryEpoch + std::chrono::seconds((i + 1) % CommandHistory::maxEntries), 1});
    m_dir.write("history.json", CommandHistory::encode(full));
    tick(std::chrono::seconds(CommandHistory::maxEntries));
    auto history = open();
    history->record("cmd 7", "/w"); // an existing command: nothing is evicted
    ASSERT_EQ(history->entries().size(), CommandHistory::maxEntries);
    EXPECT_EQ(history->entries().back().command, "cmd 4999");
    tick();
    history->record("one more", "/w");
    const auto& entries = history->entries();
    ASSERT_EQ(entries.size(), CommandHistory::maxEntries);
    EXPECT_EQ(entries.front().command, "cmd 0");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.command == "cmd 4999"; }), 0);
    EXPECT_EQ(entries[entries.size() - 2].command, "cmd 7");
    EXPECT_EQ(entries.back().command, "one more");
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; }));
    EXPECT_EQ(open()->entries(), entries);
}

struct SuggestionRow {
    std::string name;
    std::string prefix;
    std::optional<std::string> suggestion;
};

// Stored order: "make test" (2 uses, oldest), "make build" (1 use, newest), "make" (5 uses),
// "make tidy" and "make tiny" (1 use each, same second), "caf\u00e9" written with a combining accent.
class HistorySuggestion : public testing::TestWithParam<SuggestionRow> {};

TEST_P(HistorySuggestion, PrefersUseCountThenRecency) {
    test::TempDir dir("kelvra-history-suggest");
    Date now = kHistoryEpoch;
    CommandHistory history(dir.path() / "history.json", [&] { return now; });
    history.record("make test", "/w");
    history.record("make test", "/w");
    now += 1s;
    history.record("make tidy", "/w");
    history.record("make tiny", "/w");
    now += 1s;
    for (int i = 0; i < 5; ++i)
        history.record("make", "/w");
    history.record("cafe\xCC\x81", "/w");
    now += 1s;
    history.record("make build", "/w");
    EXPECT_EQ(history.suggestion(GetParam().prefix), GetParam().suggestion);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistorySuggestion,
    testing::Values(SuggestionRow{"HigherUseCountBeatsNewerUse", "make ", "make test"},
                    SuggestionRow{"EqualCountsTakeTheNewer", "make b", "make build"},
                    SuggestionRow{"FullTieKeepsStoredOrder", "make ti", "make tidy"},
                    SuggestionRow{"EqualToThePrefixIsNeverSuggested", "make build", std::nullopt},
                    SuggestionRow{"PrefixIsCaseSensitive", "Make", std::nullopt},
                    SuggestionRow{"EmptyPrefixSuggestsNothing", "", std::nullopt},
                    SuggestionRow{"APrefixSplittingACharacterDoesNotMatch", "cafe", std::nullopt},
                    SuggestionRow{"WholeCharacterPrefix", "caf", "cafe\xCC\x81"}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(HistoryFixture, NavigationWalksEachCommandOnceNewestFirst) {
    auto history = open();
    history->record("a", "/w");
    tick();
    history->record("b", "/w");
    tick();
    history->record("a", "/w");
    EXPECT_EQ(history->navigationList(), (std::vector<std::string>{"a", "b"}));
    tick();
    history->record("c", "/w");
    EXPECT_EQ(history->navigationList(), (std::vector<std::string>{"c", "a", "b"}));
    // Stored order is untouched by the walk.
    EXPECT_EQ(commandsOf(history->entries()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HistoryFixture, UsesWithinOneSecondTieAfterARestartAndKeepStoredOrder) {
    {
        // Sub-second times in memory; the file keeps whole seconds.
        Date now = kHistoryEpoch;
        CommandHistory history(file(), [&] { return now; });
        history.record("first", "/w");
        now += 300ms;
        history.record("second", "/w");
        EXPECT_EQ(history.navigationList(), (std::vector<std::string>{"second", "first"}));
    }
    EXPECT_EQ(open()->navigationList(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(HistoryFixture, SearchRanksByScoreOrListsTheMostRecent) {
    auto history = open();
    for (const char* command : {"git status", "grep -rn todo", "ls", "gist", "make"}) {
        history->record(command, "/w");
        tick();
    }
    // "gs": git status 6 + 5 - 1; gist 6 + 1 with "s" mid-word; the others hold no "g" then "s".
    EXPECT_EQ(commandsOf(history->search("gs", 10)), (std::vector<std::string>{"git status", "gist"}));
    EXPECT_EQ(commandsOf(history->search("GS", 1)), (std::vector<std::string>{"git status"}));
    EXPECT_EQ(commandsOf(history->search("", 2)), (std::vector<std::string>{"make", "gist"}));
    // Blanks are a query like any other: only commands holding a blank match.
    EXPECT_EQ(commandsOf(history->search(" ", 10)), (std::vector<std::string>{"git status", "grep -rn todo"}));
    EXPECT_TRUE(history->search("zz", 10).empty());
}

TEST_F(HistoryFixture, WritesTheStoreFormatByteForByteAndReadsItBack) {
    auto history = open();
    history->record("cd src/app && echo \"hi\"", "/home/u/project");
    tick(61s);
    history->record("ls", "/");
    history->record("ls", "/tmp");
    const std::string bytes = test::readFile(file());
    const std::string first = history->entries()[0].id.toString();
    const std::string second = history->entries()[1].id.toString();
    EXPECT_EQ(bytes, "[\n"
                     "  {\n"
                     "    \"command\" : \"cd src\\/app && echo \\\"hi\\\"\",\n"
                     "    \"id\" : \"" + first + "\",\n"
                     "    \"lastUsed\" : \"2025-06-15T15:06:40Z\",\n"
                     "    \"useCount\" : 1,\n"
                     "    \"workingDirectory\" : \"\\/home\\/u\\/project\"\n"
                     "  },\n"
                     "  {\n"
                     "    \"command\" : \"ls\",\n"
                     "    \"id\" : \"" + second + "\",\n"
                     "    \"lastUsed\" : \"2025-06-15T15:07:41Z\",\n"
                     "    \"useCount\" : 2,\n"
                     "    \"workingDirectory\" : \"\\/tmp\"\n"
                     "  }\n"
                     "]");
    EXPECT_EQ(open()->entries(), history->entries());
    EXPECT_EQ(test::modeOf(file()), 0600u);
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"history.json"}));
}

struct UnusableRow {
    std::string name;
    std::string content;
};

// A file that exists but cannot be used starts an empty history and is set aside before the first
// save, never written over.
class UnusableHistoryFile : public testing::TestWithParam<UnusableRow> {};

TEST_P(UnusableHistoryFile, IsSetAsideAndKept) {
    test::TempDir dir("kelvra-history-unusable");
    const auto path = dir.write("history.json", GetParam().content);
    CommandHistory history(path, [] { return kHistoryEpoch; });
    EXPECT_TRUE(history.entries().empty());
    history.record("echo new", "/w");
    const auto aside = dir.path() / ("history.json.unreadable-" + std::to_string(IsoDate::unixSeconds(kHistoryEpoch)));
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(test::readFile(aside), GetParam().content);
    EXPECT_EQ(CommandHistory::decode(test::readFile(path)).size(), 1u);
}

const std::string kValidHistoryObject = R"({"command":"ls","id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","lastUsed":"2025-01-02T03:04:05Z","useCount":3,"workingDirectory":"/"})";

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableHistoryFile,
    testing::Values(
        UnusableRow{"OneObjectLacksUseCount",
                    "[" + kValidHistoryObject +
                        R"(,{"command":"x","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1","lastUsed":"2025-01-02T03:04:05Z","workingDirectory":"/"}])"},
        UnusableRow{"TopLevelObject", kValidHistoryObject},
        UnusableRow{"FractionalSeconds",
                    R"([{"command":"ls","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","lastUsed":"2025-01-02T03:04:05.5Z","useCount":3,"workingDirectory":"/"}])"},
        UnusableRow{"NotJson", "[{"},
        UnusableRow{"OverTheReadLimit", "[" + std::string(CommandHistory::maxFileBytes, ' ') + "]"}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(HistoryFixture, LoadsEitherCaseAndIgnoresUnknownKeys) {
    test::TempDir dir("kelvra-history-load");
    const auto path = dir.write("history.json", "[" + kValidHistoryObject.substr(0, kValidHistoryObject.size() - 1) +
                                                    R"(,"extra":true}])");
    CommandHistory history(path);
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.entries()[0].id.toString(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(history.entries()[0].useCount, 3);
    EXPECT_EQ(history.entries()[0].lastUsed, *IsoDate::parse("2025-01-02T03:04:05Z"));
}

TEST_F(HistoryFixture, ASaveDropsTheLeastRecentlyUsedUntilTheFileLoadsAgain) {
    // Each entry encodes to a little over 3 KiB: 300 of them load, a few dozen more do not fit.
    const std::string directory = "/" + std::string(3000, 'd');
    std::vector<CommandHistory::Entry> nearlyFull;
    for (int i = 0; i < 300; ++i)
        nearlyFull.push_back({Uuid::random(), "cmd " + std::to_string(i), directory,
                              kHistoryEpoch + std::chrono::seconds(i), 1});
    m_dir.write("history.json", CommandHistory::encode(nearlyFull));
    tick(300s);
    auto history = open();
    ASSERT_EQ(history->entries().size(), 300u);
    for (int i = 300; i < 340; ++i) {
        history->record("cmd " + std::to_string(i), directory);
        tick();
    }
    const auto size = std::filesystem::file_size(file());
    EXPECT_LE(size, CommandHistory::maxFileBytes);
    EXPECT_GT(size, CommandHistory::maxFileBytes - 4096); // only what had to go went
    const auto& entries = history->entries();
    ASSERT_LT(entries.size(), 340u);
    EXPECT_EQ(entries.back().command, "cmd 339");
    EXPECT_EQ(entries.front().command, "cmd " + std::to_string(340 - entries.size()));
    EXPECT_EQ(open()->entries(), entries);
}

} // namespace
