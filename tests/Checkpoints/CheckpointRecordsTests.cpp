#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "Checkpoints/AgentCheckpoint.h"
#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointRepoIndex.h"
#include "Checkpoints/CheckpointRepoKey.h"
#include "Checkpoints/CheckpointRowPresenter.h"
#include "Workspaces/RowName.h"
#include "core/Sha256.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// ---- repository keys

struct RepoKeyRow {
    std::string name;
    std::string toplevel;
    std::optional<std::string> profile;
    std::string slug;
    std::string profileSuffix; // "" when the key has none
};

class CheckpointRepoKeyTable : public testing::TestWithParam<RepoKeyRow> {};

TEST_P(CheckpointRepoKeyTable, BuildsSlugHashAndProfile) {
    const auto& row = GetParam();
    const std::string expected = row.slug + "-" + Sha256::hex(row.toplevel).substr(0, 12) + row.profileSuffix;
    EXPECT_EQ(CheckpointRepoKey::key(row.toplevel, row.profile), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CheckpointRepoKeyTable,
    testing::Values(
        RepoKeyRow{"PlainFolder", "/Users/dev/src/Web-App", std::nullopt, "web-app", ""},
        RepoKeyRow{"WithProfile", "/Users/dev/src/Web-App", "Work Laptop", "web-app", "-worklaptop"},
        RepoKeyRow{"RootIsRepo", "/", std::nullopt, "repo", ""},
        RepoKeyRow{"SpaceAndUnderscoreDropped", "/home/u/My Project_2", std::nullopt, "myproject2", ""},
        RepoKeyRow{"TrailingSlashIgnoredForSlug", "/home/u/Api/", std::nullopt, "api", ""},
        RepoKeyRow{"SixtyCharactersCutToForty", "/w/" + std::string(30, 'a') + std::string(30, 'b'), std::nullopt,
                   std::string(30, 'a') + std::string(10, 'b'), ""},
        RepoKeyRow{"ProfileOutsideAlphabetAddsNothing", "/w/site", "\u4ed5\u4e8b", "site", ""},
        RepoKeyRow{"ProfileCutToSixteen", "/w/site", "abcdefghijklmnopqrstu", "site", "-abcdefghijklmnop"},
        RepoKeyRow{"NothingLeftIsRepo", "/w/\u65e5\u672c_.", std::nullopt, "repo", ""},
        RepoKeyRow{"KelvinSignLowersIntoAlphabet", "/w/\u212Aey", std::nullopt, "key", ""}),
    [](const auto& row) { return test::rowName(row); });

TEST(CheckpointRepoKeyExamples, MatchTheDocumentedKeys) {
    EXPECT_EQ(CheckpointRepoKey::key("/Users/dev/src/Web-App", std::nullopt), "web-app-6b42c41e376a");
    EXPECT_EQ(CheckpointRepoKey::key("/Users/dev/src/Web-App", "Work Laptop"), "web-app-6b42c41e376a-worklaptop");
    EXPECT_EQ(CheckpointRepoKey::key("/", std::nullopt), "repo-8a5edab28263");
    // One directory, two spellings: two keys.
    EXPECT_NE(CheckpointRepoKey::key("/w/api", std::nullopt), CheckpointRepoKey::key("/w/api/", std::nullopt));
}

// ---- the index document

AgentCheckpoint recordsSample(std::int64_t seq) {
    AgentCheckpoint checkpoint;
    checkpoint.id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    checkpoint.seq = seq;
    checkpoint.sha = "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";
    checkpoint.treeSha = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
    checkpoint.timestamp = *IsoDate::parse("2025-03-01T10:20:30Z");
    checkpoint.paneID = *Uuid::parse("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    checkpoint.agent = "claude";
    checkpoint.trigger = CheckpointTrigger::beforePrompt;
    checkpoint.promptExcerpt = "fix the build";
    checkpoint.filesChanged = 2;
    checkpoint.additions = 12;
    checkpoint.deletions = 3;
    return checkpoint;
}

constexpr const char* kRecordsSampleIndexText = R"({
  "entries" : [
    {
      "additions" : 12,
      "agent" : "claude",
      "deletions" : 3,
      "filesChanged" : 2,
      "id" : "0F8FAD5B-D9CB-469F-A165-70867728950E",
      "paneID" : "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
      "promptExcerpt" : "fix the build",
      "seq" : 4,
      "sha" : "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3",
      "timestamp" : "2025-03-01T10:20:30Z",
      "treeSha" : "4b825dc642cb6eb9a060e54bf8d69288fbee4904",
      "trigger" : "beforePrompt"
    }
  ],
  "nextSeq" : 5,
  "repoPath" : "\/Users\/dev\/src\/Web-App",
  "version" : 1
})";

CheckpointRepoIndex recordsSampleIndex() {
    auto index = CheckpointRepoIndex::fresh("/Users/dev/src/Web-App");
    index.nextSeq = 5;
    index.entries.push_back(recordsSample(4));
    return index;
}

TEST(CheckpointRepoIndexForm, EncodesInStoreBytesAndDecodesBack) {
    const auto index = recordsSampleIndex();
    EXPECT_EQ(index.encode(), kRecordsSampleIndexText);
    EXPECT_EQ(CheckpointRepoIndex::decode(kRecordsSampleIndexText), index);
}

TEST(CheckpointRepoIndexForm, DropsFractionOfASecondOnWriting) {
    auto index = recordsSampleIndex();
    index.entries[0].timestamp += std::chrono::milliseconds(750);
    EXPECT_EQ(CheckpointRepoIndex::decode(index.encode()), recordsSampleIndex());
}

struct IndexEditRow {
    std::string name;
    std::string from;
    std::string to;
    bool decodes;
};

class CheckpointRepoIndexDecodeTable : public testing::TestWithParam<IndexEditRow> {};

TEST_P(CheckpointRepoIndexDecodeTable, AcceptsOrRefusesTheDocument) {
    const auto& row = GetParam();
    std::string text = kRecordsSampleIndexText;
    const auto at = text.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.from;
    text.replace(at, row.from.size(), row.to);
    if (row.decodes)
        EXPECT_NO_THROW(CheckpointRepoIndex::decode(text));
    else
        EXPECT_THROW(CheckpointRepoIndex::decode(text), DecodeError);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CheckpointRepoIndexDecodeTable,
    testing::Values(IndexEditRow{"VersionSevenIsRead", "\"version\" : 1", "\"version\" : 7", true},
                    IndexEditRow{"ExtraKeyIgnored", "\"nextSeq\" : 5,", "\"nextSeq\" : 5, \"colour\" : \"red\",", true},
                    IndexEditRow{"LowerCaseUuidRead", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                                 "0f8fad5b-d9cb-469f-a165-70867728950e", true},
                    IndexEditRow{"FractionalDate", "10:20:30Z", "10:20:30.5Z", false},
                    IndexEditRow{"UnknownTrigger", "\"beforePrompt\"", "\"beforeLunch\"", false},
                    IndexEditRow{"MissingVersion", "  \"version\" : 1\n", "  \"other\" : 1\n", false},
                    IndexEditRow{"MissingEntryKey", "\"agent\" : \"claude\",", "", false},
                    IndexEditRow{"SeqAsString", "\"seq\" : 4", "\"seq\" : \"4\"", false},
                    IndexEditRow{"EntriesNotAList", "\"entries\" : [", "\"entries\" : {\"x\":", false},
                    IndexEditRow{"NotJson", "{", "{{", false}),
    [](const auto& row) { return test::rowName(row); });

// The largest file that is read is exactly 1 MiB; one byte more and the file is set aside.
class CheckpointIndexFileSize : public testing::TestWithParam<std::size_t> {};

TEST_P(CheckpointIndexFileSize, ReadsUpToOneMebibyte) {
    test::TempDir dir;
    const auto file = CheckpointIndexFile::path(dir.path(), "web-app-6b42c41e376a");
    std::string bytes = kRecordsSampleIndexText;
    bytes.append(GetParam() - bytes.size(), ' ');
    std::ofstream(file, std::ios::binary) << bytes;

    const auto loaded = CheckpointIndexFile::load(file);
    if (GetParam() <= CheckpointIndexFile::kMaxBytes) {
        EXPECT_EQ(loaded.status, StoreFile::LoadStatus::loaded);
        EXPECT_EQ(loaded.value, recordsSampleIndex());
        EXPECT_TRUE(std::filesystem::exists(file));
    } else {
        EXPECT_EQ(loaded.status, StoreFile::LoadStatus::setAside);
        ASSERT_TRUE(loaded.setAsidePath);
        EXPECT_EQ(test::readFile(*loaded.setAsidePath), bytes); // kept whole for later
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CheckpointIndexFileSize,
                         testing::Values(CheckpointIndexFile::kMaxBytes, CheckpointIndexFile::kMaxBytes + 1));

// ---- row texts

struct RowTextRow {
    std::string name;
    CheckpointTrigger trigger;
    std::string agent;
    std::string excerpt;
    std::string title;
    std::string agentName;
};

class CheckpointTitleTable : public testing::TestWithParam<RowTextRow> {};

TEST_P(CheckpointTitleTable, TitleAndAgentName) {
    const auto& row = GetParam();
    auto checkpoint = recordsSample(0);
    checkpoint.trigger = row.trigger;
    checkpoint.agent = row.agent;
    checkpoint.promptExcerpt = row.excerpt;
    EXPECT_EQ(CheckpointRowPresenter::title(checkpoint), row.title);
    EXPECT_EQ(CheckpointRowPresenter::agentName(checkpoint), row.agentName);
}

const std::string kSeventyOne = std::string(70, 'x') + "\u00e9";

INSTANTIATE_TEST_SUITE_P(
    Titles, CheckpointTitleTable,
    testing::Values(
        RowTextRow{"SeventyTwoShownWhole", CheckpointTrigger::beforePrompt, "claude", kSeventyOne + "y",
                   kSeventyOne + "y", "Claude Code"},
        RowTextRow{"SeventyThreeCut", CheckpointTrigger::beforePrompt, "codex", kSeventyOne + "yz",
                   kSeventyOne + "\u2026", "Codex"},
        RowTextRow{"SpaceAtSeventyOneDropped", CheckpointTrigger::beforePrompt, "claude",
                   std::string(70, 'x') + " yz", std::string(70, 'x') + "\u2026", "Claude Code"},
        RowTextRow{"SurroundingBlanksTrimmed", CheckpointTrigger::afterTurn, "claude", " \tship it\t ", "ship it",
                   "Claude Code"},
        RowTextRow{"BlanksOnlyAfterTurn", CheckpointTrigger::afterTurn, "claude", "   ",
                   "Claude Code \u00b7 after turn", "Claude Code"},
        RowTextRow{"EmptyBeforePromptUnknownAgent", CheckpointTrigger::beforePrompt, "", "", "Agent \u00b7 before prompt",
                   "Agent"},
        RowTextRow{"NotAnAgentName", CheckpointTrigger::afterTurn, "Claude", "", "Agent \u00b7 after turn", "Agent"},
        RowTextRow{"BeforeRewindWhateverItHolds", CheckpointTrigger::beforeRewind, "claude", "a prompt",
                   "Before rewind \u2014 undo point", "Kelvra"}),
    [](const auto& row) { return test::rowName(row); });

struct SummaryRow {
    std::string name;
    std::int64_t additions, deletions, files;
    std::optional<std::string> summary;
};

class CheckpointSummaryTable : public testing::TestWithParam<SummaryRow> {};

TEST_P(CheckpointSummaryTable, JoinsThePresentCounts) {
    const auto& row = GetParam();
    auto checkpoint = recordsSample(0);
    checkpoint.additions = row.additions;
    checkpoint.deletions = row.deletions;
    checkpoint.filesChanged = row.files;
    EXPECT_EQ(CheckpointRowPresenter::diffSummary(checkpoint), row.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, CheckpointSummaryTable,
    testing::Values(SummaryRow{"AllThree", 12, 3, 2, "+12 \u22123 \u00b7 2 files"},
                    SummaryRow{"AdditionsOnly", 5, 0, 0, "+5"},
                    SummaryRow{"OneFileOnly", 0, 0, 1, "1 file"},
                    SummaryRow{"DeletionsOfOneFile", 0, 4, 1, "\u22124 \u00b7 1 file"},
                    SummaryRow{"NothingCounted", 0, 0, 0, std::nullopt},
                    SummaryRow{"NegativeCountsIgnored", -1, -2, -3, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

// What ICU's short style says for an offset, computed here the way a reader of the formatter's
// documentation would.
std::string recordsShortRelative(double offset, URelativeDateTimeUnit unit) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.formatNumeric(offset, unit, text, status);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

TEST(CheckpointRelativeTime, UsesTheLargestWholeUnitInShortStyle) {
    const Date now = *IsoDate::parse("2025-03-10T12:00:00Z");
    EXPECT_EQ(CheckpointRowPresenter::relativeTime(now - std::chrono::seconds(330), now),
              recordsShortRelative(-5, UDAT_REL_UNIT_MINUTE));
    EXPECT_EQ(CheckpointRowPresenter::relativeTime(now - std::chrono::hours(50), now),
              recordsShortRelative(-2, UDAT_REL_UNIT_DAY));
    EXPECT_EQ(CheckpointRowPresenter::relativeTime(now - std::chrono::seconds(9), now),
              recordsShortRelative(-9, UDAT_REL_UNIT_SECOND));
}

TEST(CheckpointSubtitle, NamesAgentAndTriggerOnlyWithAnExcerpt) {
    const Date now = *IsoDate::parse("2025-03-01T10:25:30Z");
    const std::string fiveMinutes = recordsShortRelative(-5, UDAT_REL_UNIT_MINUTE);
    auto checkpoint = recordsSample(0);
    EXPECT_EQ(CheckpointRowPresenter::subtitle(checkpoint, now),
              "Claude Code \u00b7 before prompt \u00b7 " + fiveMinutes + " \u00b7 +12 \u22123 \u00b7 2 files");

    checkpoint.promptExcerpt = "  ";
    checkpoint.additions = checkpoint.deletions = checkpoint.filesChanged = 0;
    EXPECT_EQ(CheckpointRowPresenter::subtitle(checkpoint, now), fiveMinutes);

    checkpoint.promptExcerpt = "undo";
    checkpoint.trigger = CheckpointTrigger::beforeRewind;
    EXPECT_EQ(CheckpointRowPresenter::subtitle(checkpoint, now), "Kelvra \u00b7 before rewind \u00b7 " + fiveMinutes);
}

} // namespace
} // namespace kelvra
