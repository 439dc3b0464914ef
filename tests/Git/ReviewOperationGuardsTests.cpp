#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AI/RowPrinter.h"
#include "Git/GitReviewModel.h"
#include "ReviewModelHarness.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;
using Op = SourceControlOperation;

TEST(ReviewOperationGuards, SecondPerformWhileOneRunsRunsNothing) {
    test::RepositoryWithOrigin remotes;
    remotes.repo.commitFile("mine.txt", "m\n", "mine");
    GitReviewModel model(remotes.repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const test::GitCommandTrace trace;

    auto fetching = model.perform(Op::fetch);
    EXPECT_EQ(model.activeOperation(), Op::fetch);
    EXPECT_TRUE(model.sourceStatus().isRemoteBusy);
    EXPECT_TRUE(model.commitMenuContext(model.commits().front(), true).isBusy);
    EXPECT_EQ(test::awaited(model.perform(Op::push)), std::nullopt);
    EXPECT_EQ(model.activeOperation(), Op::fetch);
    // A commit action refuses to run beside it.
    EXPECT_EQ(test::awaited(model.createTag("beside", model.commits().front().id)), "Another git operation is running");

    EXPECT_EQ(test::awaited(std::move(fetching)), std::nullopt);
    EXPECT_EQ(model.activeOperation(), std::nullopt);
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(test::operationCommands(trace), (std::vector<std::vector<std::string>>{{"fetch", "--prune"}}));
    EXPECT_NE(remotes.originHead(), test::RepositoryWithOrigin::revisionOf(remotes.repo, "HEAD"));
}

TEST(ReviewOperationGuards, SecondCommitActionStartedBackToBackIsRefused) {
    test::GitRepoFixture repo;
    const auto head = repo.commitFile("a.txt", "a\n", "first");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));

    auto first = model.createTag("first-tag", head);
    EXPECT_TRUE(model.isRunningCommitAction());
    EXPECT_TRUE(model.commitMenuContext(model.commits().front(), true).isBusy);
    EXPECT_EQ(test::awaited(model.createTag("second-tag", head)), "Another git operation is running");
    EXPECT_EQ(test::awaited(std::move(first)), std::nullopt);
    EXPECT_FALSE(model.isRunningCommitAction());
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(test::RepositoryWithOrigin::trimmedOutput(repo, {"tag", "--list"}), "first-tag");
    // Free again: the next one runs.
    EXPECT_EQ(test::awaited(model.createTag("later-tag", head)), std::nullopt);
}

// Undo offers the undone subject in a blank commit box and leaves a typed message alone.
struct UndoDraftRow {
    std::string name;
    std::string draftBefore;
    std::string draftAfter;
};

class ReviewUndoDraft : public testing::TestWithParam<UndoDraftRow> {};

TEST_P(ReviewUndoDraft, KeepsTheChangesStaged) {
    test::GitRepoFixture repo;
    const auto parent = repo.commitFile("a.txt", "a\n", "first");
    repo.commitFile("b.txt", "b\n", "add b");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    model.setCommitMessage(GetParam().draftBefore);

    EXPECT_EQ(test::awaited(model.undoLastCommit(model.commits().front())), std::nullopt);
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(model.commitMessage(), GetParam().draftAfter);
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(repo, "HEAD"), parent);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "b.txt\n");
    EXPECT_EQ(model.sourceStatus().stagedCount, 1);
    // The branch's own log says what happened.
    EXPECT_NE(repo.git({"reflog", "-1", "--format=%gs", "main"}).find("undo commit"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReviewUndoDraft,
                         testing::Values(UndoDraftRow{"EmptyBoxGetsTheSubject", "", "add b"},
                                         UndoDraftRow{"BlankBoxGetsTheSubject", " \n\t ", "add b"},
                                         UndoDraftRow{"TypedMessageStays", "my own words", "my own words"}),
                         [](const auto& row) { return test::rowName(row); });

TEST(ReviewOperationGuards, UndoRemovesOnlyTheConfirmedCommit) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    repo.commitFile("b.txt", "b\n", "confirmed");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto confirmed = model.commits().front();

    // An agent commits after the user confirmed the undo of the newest commit they saw.
    const auto agents = repo.commitFile("c.txt", "c\n", "agent's work");
    const auto generation = model.loadGeneration();
    const auto result = test::awaited(model.undoLastCommit(confirmed));
    EXPECT_EQ(result, "HEAD is no longer at " + confirmed.id.substr(0, 7) + "; nothing was changed.");
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(repo, "HEAD"), agents);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_GT(model.loadGeneration(), generation);
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(model.commitMessage(), "");
    EXPECT_EQ(model.commits().front().id, agents);
}

TEST(ReviewOperationGuards, CommitActionFailureReturnsGitsTextAndRefreshes) {
    test::GitRepoFixture repo;
    const auto head = repo.commitFile("a.txt", "a\n", "first");
    repo.git({"branch", "taken"});
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto generation = model.loadGeneration();
    EXPECT_EQ(test::awaited(model.createBranch("taken", head, false)), "fatal: a branch named 'taken' already exists");
    EXPECT_EQ(test::awaited(model.switchBranch("--orphan=x")), "fatal: invalid reference: --orphan=x");
    EXPECT_EQ(model.loadGeneration(), generation + 2);
    EXPECT_EQ(model.branch(), "main");
}

TEST(ReviewOperationGuards, RevertOfAConflictingCommitShowsTheConflict) {
    test::GitRepoFixture repo;
    repo.commitFile("f.txt", "one\n", "first");
    const auto changed = repo.commitFile("f.txt", "two\n", "second");
    repo.commitFile("f.txt", "three\n", "third");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto target = std::find_if(model.commits().begin(), model.commits().end(),
                                     [&](const GitCommit& commit) { return commit.id == changed; });
    ASSERT_NE(target, model.commits().end());
    const auto result = test::awaited(model.revert(*target));
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find("could not revert"), std::string::npos) << *result;
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(model.sourceStatus().conflictedCount, 1);

    // Discarding the conflicted file restores it from HEAD.
    EXPECT_EQ(test::awaited(model.discard(test::fileNamed(model, "f.txt"))), std::nullopt);
    EXPECT_EQ(test::readFile(repo.path() / "f.txt"), "three\n");
}

TEST(ReviewOperationGuards, FullMessageFallsBackToTheLoadedSubjectThenTheHash) {
    test::GitRepoFixture repo;
    const auto head = repo.commitFile("a.txt", "a\n", "Subject line\n\nBody text.\n");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(test::awaited(model.fullCommitMessage(head)), "Subject line\n\nBody text.");
    EXPECT_EQ(test::awaited(model.fullCommitMessage("--output=/tmp/kelvra-no")), "--output=/tmp/kelvra-no");
    EXPECT_FALSE(std::filesystem::exists("/tmp/kelvra-no"));

    // The object is gone (a rewritten history): the subject the history loaded stands in.
    repo.git({"update-ref", "-d", "refs/heads/main"});
    repo.git({"reflog", "expire", "--expire=now", "--all"});
    repo.git({"prune", "--expire=now"});
    EXPECT_EQ(test::awaited(model.fullCommitMessage(head)), "Subject line");
}

} // namespace
} // namespace kelvra
