#include "memory-kit/SessionArchiveIndex.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra;
using namespace kelvra::memory;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

class ArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path repo = dir.path() / "sessions/app-1234abcd";

    fs::path journal(const std::string& relative, const std::string& text, int ageSeconds) {
        const fs::path path = dir.write(fs::path("sessions/app-1234abcd") / relative, text);
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return path;
    }
};

TEST_F(ArchiveTest, ListsAgentFoldersAndLooseJournalsNewestFirst) {
    journal("a/s1.log", "journal a", 30);
    dir.write("sessions/app-1234abcd/a/s1.summary.md", "brief a");
    journal("b/s2.log", "journal b", 10);
    dir.write("sessions/app-1234abcd/b/s2.summary.md", "brief b");
    journal("loose.log", "loose", 20);
    journal("notes.LOG", "ignored", 1);
    journal("noext", "ignored", 1);
    journal("a/deeper/s3.log", "too deep", 1);

    const auto entries = SessionArchiveIndex::recentSessions(repo, 10);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].displayName, "b/s2");
    EXPECT_EQ(entries[0].agentSlug, "b");
    EXPECT_EQ(entries[0].summaryURL, repo / "b/s2.summary.md");
    EXPECT_EQ(entries[1].displayName, "loose");
    EXPECT_FALSE(entries[1].agentSlug);
    EXPECT_FALSE(entries[1].summaryURL);
    EXPECT_EQ(entries[2].journalURL, repo / "a/s1.log");
    EXPECT_EQ(entries[2].agentSlug, "a");
}

TEST_F(ArchiveTest, LimitsAndMissingFolders) {
    journal("x/1.log", "1", 30);
    journal("x/2.log", "2", 20);
    journal("x/3.log", "3", 10);
    const auto one = SessionArchiveIndex::recentSessions(repo, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].displayName, "x/3");
    EXPECT_TRUE(SessionArchiveIndex::recentSessions(repo, 0).empty());
    EXPECT_TRUE(SessionArchiveIndex::recentSessions(dir.path() / "missing", 5).empty());
}

TEST_F(ArchiveTest, RecallPrefersTheBriefingAndLabelsRawTails) {
    journal("a/s1.log", "raw a", 10);
    dir.write("sessions/app-1234abcd/a/s1.summary.md", "\n  Briefing of a.\n\n");
    journal("b/s2.log", "  \nline one\nline two\n  ", 20);
    const auto entries = SessionArchiveIndex::recentSessions(repo, 5);
    EXPECT_EQ(SessionArchiveIndex::recallText(entries, 6000, 20000),
              "## Session a/s1\nBriefing of a.\n\n"
              "## Session b/s2\n(raw journal tail \u2014 not yet distilled)\nline one\nline two");
}

TEST_F(ArchiveTest, BriefingDeletedAfterListingFallsBackToTheJournal) {
    journal("a/s1.log", "raw a", 10);
    dir.write("sessions/app-1234abcd/a/s1.summary.md", "brief");
    const auto entries = SessionArchiveIndex::recentSessions(repo, 5);
    fs::remove(repo / "a/s1.summary.md");
    EXPECT_EQ(SessionArchiveIndex::recallText(entries, 6000, 20000),
              "## Session a/s1\n(raw journal tail \u2014 not yet distilled)\nraw a");
}

TEST_F(ArchiveTest, PerEntryCapKeepsTheTail) {
    journal("a/s1.log", std::string(4000, 'h') + std::string(6000, 't'), 10);
    dir.write("sessions/app-1234abcd/b/s2.summary.md", std::string(7000, 'o') + std::string(6000, 'n'));
    journal("b/s2.log", "unused", 20);
    const auto entries = SessionArchiveIndex::recentSessions(repo, 5);
    EXPECT_EQ(SessionArchiveIndex::recallText(entries, 6000, 20000),
              "## Session a/s1\n(raw journal tail \u2014 not yet distilled)\n" + std::string(6000, 't') +
                  "\n\n## Session b/s2\n" + std::string(6000, 'n'));
}

TEST_F(ArchiveTest, TotalCapStopsAtTheFirstBlockThatDoesNotFit) {
    const std::string heading = "## Session x/0\n";
    std::vector<SessionArchiveIndex::Entry> entries;
    const int sizes[] = {7000, 7000, 7000, 1000};
    for (int i = 0; i < 4; ++i) {
        const fs::path path = dir.write("j" + std::to_string(i) + ".summary.md",
                                        std::string(std::size_t(sizes[i]) - heading.size(), char('a' + i)));
        entries.push_back({dir.path() / ("j" + std::to_string(i) + ".log"), path, SessionArchiveIndex::distantPast(),
                           "x/" + std::to_string(i), "x"});
    }
    const std::string text = SessionArchiveIndex::recallText(entries, 20000, 20000);
    EXPECT_NE(text.find("## Session x/1"), std::string::npos);
    EXPECT_EQ(text.find("## Session x/2"), std::string::npos);
    EXPECT_EQ(text.find("## Session x/3"), std::string::npos) << "a later block that would fit is left out";

    EXPECT_EQ(SessionArchiveIndex::recallText({entries[0]}, 20000, 6999), SessionArchiveIndex::noSessionsText);
    EXPECT_EQ(SessionArchiveIndex::recallText({}, 6000, 20000), "No recorded sessions for this repository yet.");
}

TEST_F(ArchiveTest, CapsCountCharactersNotBytes) {
    std::string accents;
    for (int i = 0; i < 10; ++i)
        accents += "\u00e9";
    journal("s.log", accents, 1);
    const auto entries = SessionArchiveIndex::recentSessions(repo, 1);
    std::string expectedTail;
    for (int i = 0; i < 4; ++i)
        expectedTail += "\u00e9";
    EXPECT_EQ(SessionArchiveIndex::recallText(entries, 4, 20000),
              "## Session s\n(raw journal tail \u2014 not yet distilled)\n" + expectedTail);
}

TEST(SessionArchiveIndex, SummaryPathReplacesTheLastExtension) {
    EXPECT_EQ(SessionArchiveIndex::summaryURL("/s/a/2025-x.log"), fs::path("/s/a/2025-x.summary.md"));
}

} // namespace
