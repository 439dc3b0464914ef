#include "Race/RaceGit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCoro/QCoroTask>

#include "support/GitRepoFixture.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// The failure's message, or none when the worktree was added. (waitFor cannot carry an exception
// out of the event loop, so a coroutine catches it.)
std::optional<std::string> addWorktree(const test::GitRepoFixture& repo, const std::string& path,
                                       const std::string& branch, const std::string& at) {
    auto attempt = [&]() -> QCoro::Task<std::optional<std::string>> {
        std::optional<std::string> failure;
        try {
            auto adding = RaceGit::addWorktree(repo.pathString(), path, branch, at);
            co_await adding;
        } catch (const RaceGit::Failure& error) {
            failure = error.message();
        }
        co_return failure;
    };
    return QCoro::waitFor(attempt());
}

TEST(RaceGit, AddsABranchAtTheCommitInANewWorktree) {
    test::GitRepoFixture repo;
    const std::string base = repo.commitFile("a.txt", "a\n", "first");
    repo.commitFile("a.txt", "b\n", "second");
    const std::string path = repo.pathString() + "/.worktree/race-one";

    EXPECT_EQ(addWorktree(repo, path, "race/one", base), std::nullopt);
    EXPECT_EQ(repo.git({"rev-parse", "race/one"}), base + "\n");
    EXPECT_EQ(test::readFile(fs::path(path) / "a.txt"), "a\n");
    EXPECT_EQ(repo.tryGit({"config", "--get", "branch.race/one.merge"}).status, 1) << "no upstream";
}

TEST(RaceGit, RefusalCarriesGitsOwnWords) {
    test::GitRepoFixture repo;
    const std::string base = repo.commitFile("a.txt", "a\n", "first");
    repo.git({"branch", "race/one"});

    const auto failure = addWorktree(repo, repo.pathString() + "/.worktree/race-one", "race/one", base);
    ASSERT_TRUE(failure.has_value());
    // All of git's standard error, trimmed.
    EXPECT_EQ(*failure, "Preparing worktree (new branch 'race/one')\nfatal: a branch named 'race/one' already exists");
    EXPECT_FALSE(fs::exists(repo.path() / ".worktree" / "race-one"));
}

TEST(RaceGit, APathThatLooksLikeAnOptionIsStillAPath) {
    test::GitRepoFixture repo;
    const std::string base = repo.commitFile("a.txt", "a\n", "first");
    EXPECT_EQ(addWorktree(repo, "--orphan", "race/two", base), std::nullopt);
    EXPECT_EQ(test::readFile(repo.path() / "--orphan" / "a.txt"), "a\n");
}

} // namespace
} // namespace kelvra
