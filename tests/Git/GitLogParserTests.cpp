#include <gtest/gtest.h>

#include "Git/GitLogParser.h"
#include "Git/GitNameStatusParser.h"
#include "Git/GitRunner.h"
#include "support/GitRepoFixture.h"

namespace kelvra {
namespace {

using Category = GitRef::Category;

std::string record(std::vector<std::string> fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i ? "\x1f" : "") + fields[i];
    return text + "\x1e\n";
}

TEST(GitLogParser, RecordsAndSkips) {
    const std::string text =
        record({"abcdef1234", "Ada", "1700000000", "", "", "root commit  "}) +
        record({"abcdef", "Short", "1", "", "", "skipped: six-character hash"}) +
        record({"1234567890", "Five", "1", "", "skipped: five fields"}) +
        record({"fedcba9876", "Bob", "not-a-number", "p1 p2", "HEAD -> main", "", "extra"});
    const auto commits = GitLogParser::parse(text);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].id, "abcdef1234");
    EXPECT_EQ(commits[0].author, "Ada");
    EXPECT_EQ(IsoDate::unixSeconds(commits[0].authorDate), 1700000000);
    EXPECT_TRUE(commits[0].parents.empty());
    EXPECT_EQ(commits[0].subject, "root commit");
    EXPECT_EQ(commits[1].authorDate, Date{});
    EXPECT_EQ(commits[1].parents, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(commits[1].subject, "");
    EXPECT_EQ(commits[1].refs, (std::vector<GitRef>{{"main", Category::head}}));
}

struct DecorationCase {
    const char* name;
    std::string field;
    std::vector<GitRef> parsed;
    std::vector<GitRef> shown;
};

class DecorationTest : public ::testing::TestWithParam<DecorationCase> {};

TEST_P(DecorationTest, ParseAndDedupe) {
    const auto refs = GitLogParser::parseDecorations(GetParam().field);
    EXPECT_EQ(refs, GetParam().parsed);
    EXPECT_EQ(GitLogParser::dedupedRefs(refs), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Decorations, DecorationTest,
    ::testing::Values(
        DecorationCase{
            "HeadRemotesAndTag",
            "HEAD -> main, origin/main, origin/HEAD, tag: rel-1",
            {{"main", Category::head},
             {"origin/main", Category::remote},
             {"origin/HEAD", Category::remote},
             {"rel-1", Category::tag}},
            {{"main", Category::head}, {"origin/HEAD", Category::remote}, {"rel-1", Category::tag}}},
        DecorationCase{"DetachedHead",
                       "HEAD, origin/feature",
                       {{"origin/feature", Category::remote}},
                       {{"origin/feature", Category::remote}}},
        DecorationCase{"LocalBranchWithSlash",
                       "feature/login",
                       {{"feature/login", Category::remote}},
                       {{"feature/login", Category::remote}}},
        DecorationCase{
            "RemoteBeforeBranch",
            "main, origin/dev, tag: rel-2",
            {{"main", Category::branch}, {"origin/dev", Category::remote}, {"rel-2", Category::tag}},
            {{"origin/dev", Category::remote}, {"main", Category::branch}, {"rel-2", Category::tag}}},
        DecorationCase{"Empty", "", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GitNameStatusParser, Lines) {
    const auto files =
        GitNameStatusParser::parse("\nM\tsrc/a.c\nR087\told.c\tnew.c\nA\tadded.txt\nR100\tlonely\n"
                                   "notab\n\tleading\nC075\tbase.c\tcopy.c\nD\tgone\nT\t\"t\\tab\"\n");
    const std::vector<GitCommitFile> expected{
        {"src/a.c", GitFileStatus::modified()},      {"new.c", GitFileStatus::renamed("old.c")},
        {"added.txt", GitFileStatus::added()},       {"lonely", GitFileStatus::modified()},
        {"copy.c", GitFileStatus::copied("base.c")}, {"gone", GitFileStatus::deleted()},
        {"t\tab", GitFileStatus::modified()},
    };
    EXPECT_EQ(files, expected);
}

TEST(GitLogParser, RealGitLogWithMergeTagsAndRemote) {
    test::GitRepoFixture origin("main", true);
    test::GitRepoFixture repo;
    const auto root = repo.commitFile("a.txt", "a\n", "root");
    repo.git({"checkout", "-q", "-b", "side"});
    const auto side = repo.commitFile("b.txt", "b\n", "side work");
    repo.git({"checkout", "-q", "main"});
    repo.commitFile("c.txt", "c\n", "main work");
    repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    repo.git({"tag", "rel-1"});
    repo.git({"remote", "add", "origin", origin.pathString()});
    repo.git({"push", "-q", "origin", "main"});

    const auto output = GitRunner::gitBlocking(
        {"log", "--format=%H%x1f%an%x1f%at%x1f%P%x1f%D%x1f%s%x1e", "--decorate=short", "-n", "50", "HEAD"},
        repo.pathString());
    ASSERT_EQ(output.status, 0) << output.standardError;
    const auto commits = GitLogParser::parse(output.standardOutput);
    ASSERT_EQ(commits.size(), 4u);
    EXPECT_EQ(commits[0].subject, "merge side");
    EXPECT_EQ(commits[0].parents.size(), 2u);
    EXPECT_EQ(commits[0].parents[1], side);
    EXPECT_EQ(commits[0].author, "Kelvra Test");
    EXPECT_EQ(GitLogParser::dedupedRefs(commits[0].refs),
              (std::vector<GitRef>{{"main", Category::head}, {"rel-1", Category::tag}}));
    EXPECT_EQ(commits.back().id, root);
    EXPECT_TRUE(commits.back().parents.empty());

    repo.git({"mv", "a.txt", "renamed a.txt"});
    repo.commitFile("b.txt", "b2\n", "rename and change");
    const auto show =
        GitRunner::gitBlocking({"show", "--name-status", "--format=", "-M", "HEAD"}, repo.pathString());
    EXPECT_EQ(GitNameStatusParser::parse(show.standardOutput),
              (std::vector<GitCommitFile>{{"b.txt", GitFileStatus::modified()},
                                          {"renamed a.txt", GitFileStatus::renamed("a.txt")}}));
}

} // namespace
} // namespace kelvra
