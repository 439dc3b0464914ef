#include "Input/PaneCommandLog.h"

#include "support/FileMode.h"
#include "support/ManualScheduler.h"
#include "support/TempDir.h"
#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kelvra;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const Date kLogEpoch = IsoDate::fromUnixSeconds(1'760'000'000);
const Uuid kPaneA = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid kPaneB = *Uuid::parse("BBBBBBBB-0000-4000-8000-000000000002");

// A log in a temporary data directory on a manual scheduler and clock.
class CommandLogFixture : public testing::Test {
protected:
    fs::path file() const { return m_dir.path() / "pane_command_log.json"; }
    std::unique_ptr<PaneCommandLog> open(std::uint64_t maxFileBytes = PaneCommandLog::defaultMaxFileBytes) {
        return std::make_unique<PaneCommandLog>(file(), maxFileBytes, m_scheduler, [this] { return m_clock; });
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir m_dir{"kelvra-command-log"};
    std::shared_ptr<test::ManualScheduler> m_scheduler = std::make_shared<test::ManualScheduler>();
    Date m_clock = kLogEpoch;
};

std::vector<std::string> commandsOf(const std::vector<PaneCommandLog::Entry>& entries) {
    std::vector<std::string> commands;
    for (const auto& entry : entries)
        commands.push_back(entry.command);
    return commands;
}

PaneCommandLog::Entry commandEntry(int number) {
    return {Uuid::random(), kPaneA,       PaneCommandLog::Kind::command, "cmd " + std::to_string(10'000 + number),
            std::nullopt,   "/w",         kLogEpoch,                     std::nullopt,
            std::nullopt};
}

TEST_F(CommandLogFixture, TheEntryAfterTwentyThousandDropsTheOldestThousand) {
    auto log = open();
    for (int i = 0; i <= 20'000; ++i)
        log->recordCommand(kPaneA, "cmd " + std::to_string(i), "/w", kLogEpoch, std::nullopt, std::nullopt);
    ASSERT_EQ(log->entries().size(), 19'001u);
    EXPECT_EQ(log->entries().front().command, "cmd 1000");
    EXPECT_EQ(log->entries().back().command, "cmd 20000");
}

struct CapRow {
    std::string name;
    int entries;         // in the log once the last is recorded
    std::int64_t overBy; // the cap is the encoded size minus this
    int written;         // entries in the file afterwards; -1: nothing written
};

class CommandLogSaveCap : public testing::TestWithParam<CapRow> {};

TEST_P(CommandLogSaveCap, TrimsTheOldestBeforeWriting) {
    const auto& row = GetParam();
    test::TempDir dir("kelvra-command-log-cap");
    const auto path = dir.path() / "pane_command_log.json";
    std::vector<PaneCommandLog::Entry> all;
    for (int i = 0; i < row.entries; ++i)
        all.push_back(commandEntry(i));
    // Every entry encodes to the same length whatever its id, so the size is known in advance.
    const auto size = std::int64_t(PaneCommandLog::encode(all).size());
    const std::string before = PaneCommandLog::encode({all.begin(), all.end() - 1});
    dir.write("pane_command_log.json", before);
    auto scheduler = std::make_shared<test::ManualScheduler>();
    PaneCommandLog log(path, std::uint64_t(size - row.overBy), scheduler, [] { return kLogEpoch; });
    ASSERT_EQ(log.entries().size(), std::size_t(row.entries - 1));
    log.recordCommand(kPaneA, all.back().command, "/w", kLogEpoch, std::nullopt, std::nullopt);
    log.saveNow();
    const std::string after = test::readFile(path);
    if (row.written < 0) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(log.entries().size(), std::size_t(row.entries));
        return;
    }
    EXPECT_LE(std::int64_t(after.size()), size - row.overBy);
    if (row.written == row.entries) {
        EXPECT_EQ(std::int64_t(after.size()), size);
    }
    const auto saved = PaneCommandLog::decode(after);
    ASSERT_EQ(saved.size(), std::size_t(row.written));
    EXPECT_EQ(saved, log.entries()); // the list in memory shrinks with the file
    EXPECT_EQ(saved.back().command, all.back().command);
    EXPECT_EQ(saved.front().command, all[std::size_t(row.entries - row.written)].command);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLogSaveCap,
                         testing::Values(CapRow{"ExactlyTheCapIsWrittenUnchanged", 1500, 0, 1500},
                                         CapRow{"OneByteMoreDropsAThousand", 1500, 1, 500},
                                         CapRow{"FewerThanAThousandAndOneKeepTheNewest", 3, 1, 1},
                                         CapRow{"ASingleEntryOverTheCapWritesNothing", 1, 1, -1}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(CommandLogFixture, AFileOfExactlyTheCapLoadsAndOneByteMoreIsSetAside) {
    const std::string bytes = PaneCommandLog::encode({commandEntry(1), commandEntry(2)});
    m_dir.write("pane_command_log.json", bytes);
    EXPECT_EQ(open(bytes.size())->entries().size(), 2u);
    auto log = open(bytes.size() - 1);
    EXPECT_TRUE(log->entries().empty());
    const std::string aside = "pane_command_log.json.unreadable-" + std::to_string(IsoDate::unixSeconds(kLogEpoch));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{aside}));
    EXPECT_EQ(test::readFile(m_dir.path() / aside), bytes);
    // A new log starts: saving is not switched off.
    log->recordCommand(kPaneA, "ls", "/w", kLogEpoch, 0, 0.5);
    m_scheduler->advance(PaneCommandLog::saveDelay);
    EXPECT_EQ(commandsOf(PaneCommandLog::decode(test::readFile(file()))), (std::vector<std::string>{"ls"}));
}

struct DecodeRow {
    std::string name;
    std::string object;
    bool loads;
};

class CommandLogDecoding : public testing::TestWithParam<DecodeRow> {};

TEST_P(CommandLogDecoding, LoadsOrSetsAsideTheWholeFile) {
    test::TempDir dir("kelvra-command-log-decode");
    const std::string valid =
        R"({"command":"ls","id":"11111111-2222-4333-8444-555555555555","paneID":"aaaaaaaa-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/w"})";
    const std::string content = "[" + valid + "," + GetParam().object + "]";
    const auto path = dir.write("pane_command_log.json", content);
    PaneCommandLog log(path, PaneCommandLog::defaultMaxFileBytes, std::make_shared<test::ManualScheduler>(),
                       [] { return kLogEpoch; });
    if (!GetParam().loads) {
        EXPECT_TRUE(log.entries().empty());
        EXPECT_FALSE(fs::exists(path));
        return;
    }
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].kind, PaneCommandLog::Kind::command);
    EXPECT_EQ(log.entries()[0].paneID, kPaneA);
    EXPECT_FALSE(log.entries()[1].id.isNull());
    EXPECT_NE(log.entries()[1].id, log.entries()[0].id);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLogDecoding,
    testing::Values(
        DecodeRow{"WithoutIdOrKind",
                  R"({"command":"x","paneID":"AAAAAAAA-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})",
                  true},
        DecodeRow{"AllOptionalFields",
                  R"({"agent":"claude","command":"x","duration":1.25,"exitCode":-2,"kind":"prompt","paneID":"AAAAAAAA-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})",
                  true},
        DecodeRow{"UnknownAgent",
                  R"({"agent":"hal9000","command":"x","paneID":"AAAAAAAA-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})",
                  false},
        DecodeRow{"UnknownKind",
                  R"({"kind":"note","command":"x","paneID":"AAAAAAAA-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})",
                  false},
        DecodeRow{"MissingPane", R"({"command":"x","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})", false},
        DecodeRow{"ExitCodeBeyond32Bits",
                  R"({"exitCode":4294967296,"command":"x","paneID":"AAAAAAAA-0000-4000-8000-000000000001","ranAt":"2025-10-09T08:53:20Z","workingDirectory":"/"})",
                  false}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(CommandLogFixture, WritesTheStoreFormatByteForByteAndReadsItBack) {
    auto log = open();
    log->recordCommand(kPaneA, " make test \n", "/home/u/p", kLogEpoch, 2, 1.5);
    m_clock += 5s;
    log->recordPrompt(kPaneB, "fix the \"flaky\" test", CLIAgent::claude, "/home/u/p", true);
    log->saveNow();
    const auto& entries = log->entries();
    EXPECT_EQ(test::readFile(file()), "[\n"
                                      "  {\n"
                                      "    \"command\" : \"make test\",\n"
                                      "    \"duration\" : 1.5,\n"
                                      "    \"exitCode\" : 2,\n"
                                      "    \"id\" : \"" + entries[0].id.toString() + "\",\n"
                                      "    \"kind\" : \"command\",\n"
                                      "    \"paneID\" : \"AAAAAAAA-0000-4000-8000-000000000001\",\n"
                                      "    \"ranAt\" : \"2025-10-09T08:53:20Z\",\n"
                                      "    \"workingDirectory\" : \"\\/home\\/u\\/p\"\n"
                                      "  },\n"
                                      "  {\n"
                                      "    \"agent\" : \"claude\",\n"
                                      "    \"command\" : \"fix the \\\"flaky\\\" test\",\n"
                                      "    \"id\" : \"" + entries[1].id.toString() + "\",\n"
                                      "    \"kind\" : \"prompt\",\n"
                                      "    \"paneID\" : \"BBBBBBBB-0000-4000-8000-000000000002\",\n"
                                      "    \"ranAt\" : \"2025-10-09T08:53:25Z\",\n"
                                      "    \"workingDirectory\" : \"\\/home\\/u\\/p\"\n"
                                      "  }\n"
                                      "]");
    EXPECT_EQ(open()->entries(), entries);
    EXPECT_EQ(test::modeOf(file()), 0600u);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"pane_command_log.json"}));
}

TEST_F(CommandLogFixture, ABurstIsWrittenOnceAfterTheDebounce) {
    auto log = open();
    for (int i = 0; i < 5; ++i) {
        log->recordCommand(kPaneA, "cmd " + std::to_string(i), "/w", kLogEpoch, std::nullopt, std::nullopt);
        m_scheduler->advance(399ms); // each change waits the whole delay again
    }
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(m_scheduler->pendingCount(), 1u);
    m_scheduler->advance(1ms);
    EXPECT_EQ(PaneCommandLog::decode(test::readFile(file())).size(), 5u);
    EXPECT_EQ(m_scheduler->pendingCount(), 0u);
    log->markExit(kPaneA, 0, kLogEpoch + 2s);
    log->saveNow(); // writes at once and drops the pending save
    EXPECT_EQ(m_scheduler->pendingCount(), 0u);
    EXPECT_EQ(PaneCommandLog::decode(test::readFile(file())).back().exitCode, 0);
}

TEST(CommandLogAtQuit, ThePendingSaveIsWrittenWhenTheApplicationQuits) {
    test::TempDir dir("kelvra-command-log-quit");
    const auto path = dir.path() / "pane_command_log.json";
    PaneCommandLog log(path, PaneCommandLog::defaultMaxFileBytes, std::make_shared<test::ManualScheduler>());
    log.recordCommand(kPaneA, "last words", "/w", kLogEpoch, std::nullopt, std::nullopt);
    ASSERT_FALSE(fs::exists(path));
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(commandsOf(PaneCommandLog::decode(test::readFile(path))), (std::vector<std::string>{"last words"}));
}

TEST_F(CommandLogFixture, BlankTextRecordsNothing) {
    auto log = open();
    log->recordPrompt(kPaneA, "typed", std::nullopt, "/w", false);
    log->recordCommand(kPaneA, " \n\t ", "/w", kLogEpoch, 0, std::nullopt);
    log->recordPrompt(kPaneA, "\r\n  ", CLIAgent::codex, "/w", true);
    // The blank command did not end the provisional prompt's window.
    log->recordPrompt(kPaneA, "typed in full", std::nullopt, "/w", true);
    EXPECT_EQ(commandsOf(log->entries()), (std::vector<std::string>{"typed in full"}));
}

struct PromptStep {
    enum class What { provisional, final, command };
    What what;
    std::string text;
    std::chrono::seconds at;
    std::optional<CLIAgent> agent = std::nullopt;
};

struct PromptRow {
    std::string name;
    std::vector<PromptStep> steps;
    std::vector<std::string> commands; // oldest first
    std::optional<CLIAgent> lastAgent;
    std::chrono::seconds lastRanAt;
};

class ProvisionalPrompts : public testing::TestWithParam<PromptRow> {};

TEST_P(ProvisionalPrompts, AFinalPromptReplacesTheRecentProvisionalOne) {
    test::TempDir dir("kelvra-command-log-prompts");
    Date now = kLogEpoch;
    PaneCommandLog log(dir.path() / "log.json", PaneCommandLog::defaultMaxFileBytes,
                       std::make_shared<test::ManualScheduler>(), [&] { return now; });
    for (const auto& step : GetParam().steps) {
        now = kLogEpoch + step.at;
        if (step.what == PromptStep::What::command)
            log.recordCommand(kPaneA, step.text, "/w", now, std::nullopt, std::nullopt);
        else
            log.recordPrompt(kPaneA, step.text, step.agent, "/w", step.what == PromptStep::What::final);
    }
    EXPECT_EQ(commandsOf(log.entries()), GetParam().commands);
    EXPECT_EQ(log.entries().back().agent, GetParam().lastAgent);
    EXPECT_EQ(log.entries().back().ranAt, kLogEpoch + GetParam().lastRanAt);
}

using What = PromptStep::What;

INSTANTIATE_TEST_SUITE_P(
    Table, ProvisionalPrompts,
    testing::Values(
        PromptRow{"FinalAt29SecondsReplacesAndKeepsTime",
                  {{What::provisional, "fix bug", 0s, CLIAgent::claude}, {What::final, "fix the bug", 29s}},
                  {"fix the bug"},
                  CLIAgent::claude,
                  0s},
        PromptRow{"FinalAt30SecondsIsANewEntry",
                  {{What::provisional, "fix bug", 0s, CLIAgent::claude}, {What::final, "fix the bug", 30s}},
                  {"fix bug", "fix the bug"},
                  std::nullopt,
                  30s},
        PromptRow{"FinalAgentReplacesTheProvisionalOne",
                  {{What::provisional, "a", 0s, CLIAgent::claude}, {What::final, "b", 1s, CLIAgent::codex}},
                  {"b"},
                  CLIAgent::codex,
                  0s},
        PromptRow{"ACommandInBetweenEndsTheWindow",
                  {{What::provisional, "a", 0s}, {What::command, "ls", 1s}, {What::final, "b", 2s}},
                  {"a", "ls", "b"},
                  std::nullopt,
                  2s},
        PromptRow{"OnlyTheNewerProvisionalIsReplaced",
                  {{What::provisional, "a", 0s}, {What::provisional, "b", 1s}, {What::final, "c", 2s}},
                  {"a", "c"},
                  std::nullopt,
                  1s},
        PromptRow{"ASecondFinalAddsAnEntry",
                  {{What::provisional, "a", 0s}, {What::final, "b", 1s}, {What::final, "c", 2s}},
                  {"b", "c"},
                  std::nullopt,
                  2s}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(CommandLogFixture, MarkExitCompletesThePanesNewestCommandOnce) {
    auto log = open();
    log->recordCommand(kPaneA, "make", "/w", kLogEpoch, std::nullopt, std::nullopt);
    log->recordCommand(kPaneB, "ls", "/w", kLogEpoch, std::nullopt, std::nullopt);
    log->recordPrompt(kPaneA, "why did it fail", CLIAgent::claude, "/w", true);
    log->markExit(kPaneA, 2, kLogEpoch + 1500ms);
    EXPECT_EQ(log->entries()[0].exitCode, 2);
    EXPECT_EQ(log->entries()[0].duration, 1.5);
    EXPECT_FALSE(log->entries()[1].exitCode);
    log->markExit(kPaneA, 7, kLogEpoch + 9s);
    EXPECT_EQ(log->entries()[0].exitCode, 2);
    // Finished "before" it started: not clamped.
    log->markExit(kPaneB, 0, kLogEpoch - 1s);
    EXPECT_EQ(log->entries()[1].duration, -1.0);
}

TEST_F(CommandLogFixture, EntriesOfAScopeAndKindNewestFirst) {
    auto log = open();
    log->recordCommand(kPaneA, "a1", "/w", kLogEpoch, std::nullopt, std::nullopt);
    log->recordPrompt(kPaneB, "b1", std::nullopt, "/w", true);
    log->recordPrompt(kPaneA, "a2", std::nullopt, "/w", true);
    log->recordCommand(kPaneB, "b2", "/w", kLogEpoch, std::nullopt, std::nullopt);
    using Kind = PaneCommandLog::Kind;
    using Scope = PaneCommandLog::Scope;
    EXPECT_EQ(commandsOf(log->entries(Scope::all(), std::nullopt)), (std::vector<std::string>{"b2", "a2", "b1", "a1"}));
    EXPECT_EQ(commandsOf(log->entries(Scope::of(kPaneA), std::nullopt)), (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(commandsOf(log->entries(Scope::all(), Kind::prompt)), (std::vector<std::string>{"a2", "b1"}));
    EXPECT_EQ(commandsOf(log->entries(Scope::of(kPaneB), Kind::command)), (std::vector<std::string>{"b2"}));
}

struct TermsRow {
    std::string name;
    std::string query;
    std::vector<std::string> terms;
};

class CommandLogSearchTerms : public testing::TestWithParam<TermsRow> {};

TEST_P(CommandLogSearchTerms, LowerCasedWordsOfTheQuery) {
    EXPECT_EQ(PaneCommandLog::searchTerms(GetParam().query), GetParam().terms);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLogSearchTerms,
                         testing::Values(TermsRow{"BlanksAroundAndBetween", " Git   ST ", {"git", "st"}},
                                         TermsRow{"TabsAndLineBreaks", "a\tb\nc", {"a", "b", "c"}},
                                         TermsRow{"UnicodeSpaceAndCase", "\xC3\x89T\xC3\x89\xE2\x80\x83x",
                                                  {"\xC3\xA9t\xC3\xA9", "x"}},
                                         TermsRow{"OnlyBlanks", " \t ", {}}),
                         [](const auto& row) { return test::rowName(row); });

struct FilterRow {
    std::string name;
    std::string query;
    std::vector<std::string> kept;
};

class CommandLogFilter : public testing::TestWithParam<FilterRow> {};

TEST_P(CommandLogFilter, KeepsCommandsHoldingEveryTerm) {
    std::vector<PaneCommandLog::Entry> entries;
    for (const char* command : {"GIT STATUS -s", "git stash", "ls /tmp", "grep status"}) {
        auto entry = commandEntry(0);
        entry.command = command;
        entry.workingDirectory = "/git/status";
        entries.push_back(entry);
    }
    EXPECT_EQ(commandsOf(PaneCommandLog::filter(entries, GetParam().query)), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLogFilter,
    testing::Values(FilterRow{"TermsInAnyOrderAndCase", "status git", {"GIT STATUS -s"}},
                    FilterRow{"Substring", "sta", {"GIT STATUS -s", "git stash", "grep status"}},
                    FilterRow{"BlanksKeepEverything", "  ", {"GIT STATUS -s", "git stash", "ls /tmp", "grep status"}},
                    FilterRow{"WorkingDirectoryIsNotSearched", "/git", {}}),
    [](const auto& row) { return test::rowName(row); });

struct RangesRow {
    std::string name;
    std::string text;
    std::string query;
    std::vector<PaneCommandLog::Range> ranges;
};

class CommandLogMatchRanges : public testing::TestWithParam<RangesRow> {};

TEST_P(CommandLogMatchRanges, SortedAndMerged) {
    EXPECT_EQ(PaneCommandLog::matchRanges(GetParam().text, GetParam().query), GetParam().ranges);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLogMatchRanges,
                         testing::Values(RangesRow{"TwoTermsApart", "git status", "st s", {{4, 6}, {9, 10}}},
                                         RangesRow{"TouchingOccurrencesMerge", "abab", "ab", {{0, 4}}},
                                         RangesRow{"OccurrencesNeverOverlap", "aaa", "aa", {{0, 2}}},
                                         RangesRow{"CaseIgnored", "Make MAKE", "make", {{0, 4}, {5, 9}}},
                                         RangesRow{"OverlappingTermsMerge", "abcdef", "bcd cde", {{1, 5}}},
                                         // "É" is two bytes; the range covers the original bytes.
                                         RangesRow{"NonAsciiOffsetsAreBytes", "x\xC3\x89t\xC3\xA9", "\xC3\xA9t",
                                                   {{1, 4}}},
                                         RangesRow{"BlanksGiveNone", "abc", "  ", {}},
                                         RangesRow{"EmptyTextGivesNone", "", "a", {}}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
