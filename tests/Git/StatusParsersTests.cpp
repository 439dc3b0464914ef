#include <gtest/gtest.h>

#include "Git/GitNumstatParser.h"
#include "Git/GitRunner.h"
#include "Git/GitStatusParser.h"
#include "Git/GitWorkingStatusParser.h"
#include "support/GitRepoFixture.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

const std::string kMixedPorcelain =
    "?? new.txt\0 M work.txt\0M  staged.txt\0UU both.txt\0AA added2.txt\0DD del2.txt\0"
    "R  renamed.txt\0old name.txt\0A  fresh.txt\0"s;

TEST(GitStatusParser, StatusPerRecordAndRenamePieceConsumed) {
    const auto entries = GitStatusParser::parse(kMixedPorcelain);
    const std::vector<GitStatusParser::Entry> expected{
        {"new.txt", GitFileStatus::untracked()},
        {"work.txt", GitFileStatus::modified()},
        {"staged.txt", GitFileStatus::modified()},
        {"both.txt", GitFileStatus::conflicted()},
        {"added2.txt", GitFileStatus::conflicted()},
        {"del2.txt", GitFileStatus::conflicted()},
        {"renamed.txt", GitFileStatus::renamed("old name.txt")},
        {"fresh.txt", GitFileStatus::added()},
    };
    EXPECT_EQ(entries, expected);
}

TEST(GitWorkingStatusParser, KeepsBothLettersAndOldPath) {
    const auto entries = GitWorkingStatusParser::parse(kMixedPorcelain);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], (GitWorkingEntry{"new.txt", '?', '?', std::nullopt}));
    EXPECT_EQ(entries[2], (GitWorkingEntry{"staged.txt", 'M', ' ', std::nullopt}));
    EXPECT_EQ(entries[6], (GitWorkingEntry{"renamed.txt", 'R', ' ', "old name.txt"}));
    EXPECT_EQ(entries[7], (GitWorkingEntry{"fresh.txt", 'A', ' ', std::nullopt}));
}

struct PorcelainCase {
    const char* name;
    std::string text;
    std::vector<GitStatusParser::Entry> statuses;
    std::vector<GitWorkingEntry> working;
};

class PorcelainTest : public ::testing::TestWithParam<PorcelainCase> {};

TEST_P(PorcelainTest, BothParsers) {
    EXPECT_EQ(GitStatusParser::parse(GetParam().text), GetParam().statuses);
    EXPECT_EQ(GitWorkingStatusParser::parse(GetParam().text), GetParam().working);
}

INSTANTIATE_TEST_SUITE_P(Records, PorcelainTest,
                         ::testing::Values(PorcelainCase{"Copy",
                                                         "C  copy.txt\0orig.txt\0"s,
                                                         {{"copy.txt", GitFileStatus::copied("orig.txt")}},
                                                         {{"copy.txt", 'C', ' ', "orig.txt"}}},
                                           PorcelainCase{"RenameBeforeDelete",
                                                         "RD new.txt\0old.txt\0"s,
                                                         {{"new.txt", GitFileStatus::renamed("old.txt")}},
                                                         {{"new.txt", 'R', 'D', "old.txt"}}},
                                           PorcelainCase{"AddedThenDeletedIsNew",
                                                         "AD x\0"s,
                                                         {{"x", GitFileStatus::added()}},
                                                         {{"x", 'A', 'D', std::nullopt}}},
                                           PorcelainCase{"ShortRecordsSkipped",
                                                         "M \0 M a\0"s,
                                                         {{"a", GitFileStatus::modified()}},
                                                         {{"a", ' ', 'M', std::nullopt}}},
                                           PorcelainCase{"RenameCutShort",
                                                         "R  new.txt"s,
                                                         {{"new.txt", GitFileStatus::renamed("")}},
                                                         {{"new.txt", 'R', ' ', std::nullopt}}},
                                           PorcelainCase{"Empty", "", {}, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(GitNumstatParser, CountsBinaryRenamesAndRepeats) {
    const auto counts = GitNumstatParser::parse(
        "3\t1\ta.txt\n-\t-\timg.png\n2\t2\tsrc/{old => new}.c\n1\t0\ta.txt\nbad line\n"
        "x\ty\tnotnumbers\n5\t6\t\"tab\\there\"\n");
    EXPECT_EQ(counts.at("a.txt"), (LineCounts{1, 0}));
    EXPECT_EQ(counts.at("img.png"), (LineCounts{0, 0}));
    EXPECT_EQ(counts.at("src/{old => new}.c"), (LineCounts{2, 2}));
    EXPECT_EQ(counts.count("src/new.c"), 0u);
    EXPECT_EQ(counts.at("notnumbers"), (LineCounts{0, 0}));
    EXPECT_EQ(counts.at("tab\there"), (LineCounts{5, 6}));
    EXPECT_EQ(counts.size(), 5u);
    EXPECT_TRUE(GitNumstatParser::parse("").empty());
}

TEST(StatusParsers, RealGitStatusAndNumstat) {
    test::GitRepoFixture repo;
    repo.write("tracked.txt", "a\nb\n");
    repo.write("to rename.txt", "1\n2\n3\n4\n5\n6\n");
    repo.write("caf\u00e9.txt", "x\n");
    repo.commitAll("base");

    repo.write("tracked.txt", "a\nB\nc\n");
    repo.git({"mv", "to rename.txt", "renamed.txt"});
    repo.write("caf\u00e9.txt", "y\n");
    repo.git({"add", "caf\u00e9.txt"});
    repo.write("untracked \"q\".txt", "u\n");
    repo.write("bin.dat", std::string("\0\1", 2));
    repo.git({"add", "bin.dat"});

    const auto status = GitRunner::gitBlocking({"status", "--porcelain", "-z"}, repo.pathString());
    ASSERT_EQ(status.status, 0);
    std::map<std::string, GitWorkingEntry> working;
    for (auto& entry : GitWorkingStatusParser::parse(status.standardOutput))
        working[entry.path] = entry;
    EXPECT_EQ(working["tracked.txt"], (GitWorkingEntry{"tracked.txt", ' ', 'M', std::nullopt}));
    EXPECT_EQ(working["renamed.txt"], (GitWorkingEntry{"renamed.txt", 'R', ' ', "to rename.txt"}));
    EXPECT_EQ(working["caf\u00e9.txt"], (GitWorkingEntry{"caf\u00e9.txt", 'M', ' ', std::nullopt}));
    EXPECT_EQ(working["untracked \"q\".txt"],
              (GitWorkingEntry{"untracked \"q\".txt", '?', '?', std::nullopt}));
    EXPECT_EQ(working["bin.dat"], (GitWorkingEntry{"bin.dat", 'A', ' ', std::nullopt}));
    EXPECT_EQ(working.size(), 5u);

    const auto unstaged = GitNumstatParser::parse(
        GitRunner::gitBlocking({"diff", "--numstat"}, repo.pathString()).standardOutput);
    EXPECT_EQ(unstaged.at("tracked.txt"), (LineCounts{2, 1}));
    const auto staged = GitNumstatParser::parse(
        GitRunner::gitBlocking({"diff", "--cached", "--numstat"}, repo.pathString()).standardOutput);
    EXPECT_EQ(staged.at("caf\u00e9.txt"), (LineCounts{1, 1}));
    EXPECT_EQ(staged.at("bin.dat"), (LineCounts{0, 0}));
    EXPECT_EQ(staged.count("to rename.txt => renamed.txt"), 1u);
}

TEST(StatusParsers, RealGitEmptyRepository) {
    test::GitRepoFixture repo;
    EXPECT_TRUE(GitWorkingStatusParser::parse(
                    GitRunner::gitBlocking({"status", "--porcelain", "-z"}, repo.pathString()).standardOutput)
                    .empty());
    repo.write("first.txt", "x\n");
    const auto entries = GitStatusParser::parse(
        GitRunner::gitBlocking({"status", "--porcelain", "-z"}, repo.pathString()).standardOutput);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (GitStatusParser::Entry{"first.txt", GitFileStatus::untracked()}));
}

} // namespace
} // namespace kelvra
