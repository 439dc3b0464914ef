#include "Git/GitRepositoryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Workspaces/RowName.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// git's own answer in `directory`, one line per value; throws when git fails.
std::vector<std::string> gitLines(const fs::path& directory, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/git");
    const auto result = test::runProgram(arguments, directory);
    if (result.status != 0)
        throw std::runtime_error("git failed in " + directory.string());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.output.substr(start, end - start));
    return lines;
}

enum class Expect { sameAsGit, unbornHead, nothing };

struct FilesRow {
    std::string name;
    // Shapes the repository and returns the folder to look from.
    std::function<fs::path(const test::GitRepoFixture&)> prepare;
    Expect expect = Expect::sameAsGit;
};

class GitRepositoryFilesTable : public testing::TestWithParam<FilesRow> {};

TEST_P(GitRepositoryFilesTable, AnswersAsGitDoesOrNotAtAll) {
    test::GitRepoFixture repo;
    repo.write("src/app.c", "int x;\n");
    repo.commitAll("first");
    repo.git({"branch", "kelvra/luca"});
    repo.git({"branch", "kelvra/team/ana"});
    repo.git({"branch", "other"});
    const fs::path directory = GetParam().prepare(repo);

    const auto found = GitRepositoryFiles::find(directory);
    if (GetParam().expect == Expect::nothing) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    const auto shown = gitLines(directory, {"rev-parse", "--show-toplevel", "--absolute-git-dir", "--git-common-dir"});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(found->topLevel, fs::path(shown[0]));
    EXPECT_EQ(found->gitDirectory, fs::path(shown[1]));
    EXPECT_EQ(found->commonDirectory, fs::canonical(directory / shown[2]));

    const auto branches = GitRepositoryFiles::branchesUnder(*found, "kelvra/");
    ASSERT_TRUE(branches);
    const auto listed = gitLines(directory, {"for-each-ref", "--format=%(refname:lstrip=2)", "refs/heads/kelvra/"});
    EXPECT_EQ(*branches, std::set<std::string>(listed.begin(), listed.end()));

    const auto head = GitRepositoryFiles::headCommit(*found);
    if (GetParam().expect == Expect::unbornHead)
        EXPECT_FALSE(head);
    else
        EXPECT_EQ(head, gitLines(directory, {"rev-parse", "HEAD^{commit}"}).at(0));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GitRepositoryFilesTable,
    testing::Values(
        FilesRow{"MainCheckoutRoot", [](const test::GitRepoFixture& repo) { return repo.path(); }},
        FilesRow{"Subfolder", [](const test::GitRepoFixture& repo) { return repo.path() / "src"; }},
        FilesRow{"LinkedWorktree",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"worktree", "add", "-q", "-b", "kelvra/linked", ".worktree/linked"});
                     return repo.path() / ".worktree" / "linked" / "src";
                 }},
        FilesRow{"PackedRefs",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"pack-refs", "--all"});
                     repo.git({"branch", "kelvra/loose"});
                     return repo.path();
                 }},
        FilesRow{"DetachedHead",
                 [](const test::GitRepoFixture& repo) {
                     repo.commitFile("b.txt", "b\n", "second");
                     repo.git({"checkout", "-q", "--detach", "HEAD~1"});
                     return repo.path() / "src";
                 }},
        FilesRow{"SeparateGitFolder",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"init", "-q", "--separate-git-dir", (repo.path() / "elsewhere.git").string()});
                     return repo.path() / "src";
                 }},
        FilesRow{"UnbornBranch",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"checkout", "-q", "--orphan", "fresh"});
                     return repo.path();
                 },
                 Expect::unbornHead},
        FilesRow{"InsideTheGitFolder", [](const test::GitRepoFixture& repo) { return repo.path() / ".git" / "refs"; },
                 Expect::nothing},
        FilesRow{"BareByConfiguration",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"config", "core.bare", "true"});
                     return repo.path();
                 },
                 Expect::nothing},
        FilesRow{"WorkTreeMovedByConfiguration",
                 [](const test::GitRepoFixture& repo) {
                     repo.git({"config", "core.worktree", (repo.path() / "src").string()});
                     return repo.path();
                 },
                 Expect::nothing},
        FilesRow{"MissingFolder", [](const test::GitRepoFixture& repo) { return repo.path() / "gone"; },
                 Expect::nothing}),
    [](const auto& row) { return test::rowName(row); });

TEST(GitRepositoryFiles, FolderOutsideAnyRepositoryHasNone) {
    test::TempDir dir;
    EXPECT_FALSE(GitRepositoryFiles::find(dir.path()));
}

// With a variable that moves git's search set, only git knows the answer.
TEST(GitRepositoryFiles, SteeringVariablesLeaveTheAnswerToGit) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    ASSERT_TRUE(GitRepositoryFiles::find(repo.path()));
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_CEILING_DIRECTORIES"}) {
        test::ScopedEnv steer(name, "/nowhere");
        EXPECT_FALSE(GitRepositoryFiles::find(repo.path())) << name;
    }
}

} // namespace
} // namespace kelvra
