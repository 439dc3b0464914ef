#include "Git/ProjectWorktreeCreator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QCoro/QCoroTask>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

struct ExcludeCase {
    const char* name;
    std::optional<std::string> before; // none: no info folder at all
    std::string after;
};

class ProjectWorktreeExcludeTest : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(ProjectWorktreeExcludeTest, AppendsTheLineOnlyWhenMissing) {
    test::GitRepoFixture repo;
    const fs::path exclude = repo.path() / ".git" / "info" / "exclude";
    fs::remove_all(exclude.parent_path());
    if (GetParam().before)
        repo.write(".git/info/exclude", *GetParam().before);

    QCoro::waitFor(ProjectWorktreeCreator::ensureExcluded(repo.pathString()));
    EXPECT_EQ(test::readFile(exclude), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProjectWorktreeExcludeTest,
    ::testing::Values(ExcludeCase{"NoInfoFolder", std::nullopt, ".worktree/\n"},
                      ExcludeCase{"Empty", "", ".worktree/\n"},
                      ExcludeCase{"EndsWithoutLineFeed", "*.log", "*.log\n.worktree/\n"},
                      ExcludeCase{"EndsWithLineFeed", "# mine\n*.log\n", "# mine\n*.log\n.worktree/\n"},
                      ExcludeCase{"HasTheLineWithoutSlash", "*.log\n.worktree\n", "*.log\n.worktree\n"},
                      ExcludeCase{"HasThePaddedLine", "  .worktree/\t\n*.log", "  .worktree/\t\n*.log"},
                      ExcludeCase{"DeeperPathIsNotTheLine", "sub/.worktree/\n", "sub/.worktree/\n.worktree/\n"},
                      ExcludeCase{"BytesThatAreNotUtf8Stay", "caf\xe9/\n", "caf\xe9/\n.worktree/\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProjectWorktreeCreator, ALinkedWorktreeWritesTheSharedExcludeFile) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    const fs::path linked = repo.path() / "linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});

    QCoro::waitFor(ProjectWorktreeCreator::ensureExcluded(linked.string()));
    EXPECT_TRUE(test::readFile(repo.path() / ".git" / "info" / "exclude").ends_with("\n.worktree/\n"));
    EXPECT_FALSE(fs::exists(repo.path() / ".git" / "worktrees" / "linked" / "info" / "exclude"));
}

TEST(ProjectWorktreeCreator, OutsideARepositoryNothingIsWritten) {
    test::TempDir plain;
    QCoro::waitFor(ProjectWorktreeCreator::ensureExcluded(plain.path().string()));
    EXPECT_TRUE(fs::is_empty(plain.path()));
}

} // namespace
} // namespace kelvra
