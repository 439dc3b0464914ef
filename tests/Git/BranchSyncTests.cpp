#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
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

// A working repository against its bare origin, with a review model on it.
class BranchSync : public testing::Test {
protected:
    GitReviewModel& model() {
        if (!m_model)
            m_model.emplace(m_remotes.repo.pathString());
        EXPECT_TRUE(test::settled(*m_model));
        return *m_model;
    }

    GitReviewModel::OperationResult perform(Op operation) {
        auto result = test::awaited(model().perform(operation));
        EXPECT_TRUE(test::settled(*m_model));
        return result;
    }

    test::RepositoryWithOrigin m_remotes;
    test::GitRepoFixture& m_repo = m_remotes.repo;
    std::optional<GitReviewModel> m_model;
};

TEST_F(BranchSync, PushSetsTheUpstreamAndPublishesANewBranch) {
    m_repo.git({"branch", "--unset-upstream"});
    const auto mine = m_repo.commitFile("mine.txt", "m\n", "mine");
    EXPECT_FALSE(model().hasUpstream());
    EXPECT_EQ(perform(Op::push), std::nullopt);
    EXPECT_EQ(m_remotes.originHead(), mine);
    EXPECT_EQ(model().upstreamName(), "origin/main");
    EXPECT_EQ(model().aheadCount(), 0);

    m_repo.git({"switch", "-q", "-c", "topic"});
    const auto topic = m_repo.commitFile("topic.txt", "t\n", "topic");
    model().refresh();
    EXPECT_EQ(perform(Op::publish), std::nullopt);
    EXPECT_EQ(m_remotes.originHead("topic"), topic);
    EXPECT_EQ(model().upstreamName(), "origin/topic");
}

TEST_F(BranchSync, ForcePushWithLeaseRefusedOnceTheRemoteMoved) {
    const auto pushed = m_repo.commitFile("mine.txt", "m\n", "mine");
    m_repo.git({"push", "-q"});
    m_repo.git({"commit", "-q", "--amend", "-m", "mine, reworded"});
    const auto reworded = test::RepositoryWithOrigin::revisionOf(m_repo, "HEAD");
    ASSERT_NE(reworded, pushed);
    EXPECT_EQ(perform(Op::forcePush), std::nullopt);
    EXPECT_EQ(m_remotes.originHead(), reworded);

    // Someone pushes on top; our remote-tracking branch no longer knows origin's main.
    const auto theirs = m_remotes.otherPushes("theirs.txt", "t\n");
    m_repo.git({"commit", "-q", "--amend", "-m", "mine, reworded again"});
    const auto result = perform(Op::forcePush);
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find("stale info"), std::string::npos) << *result;
    EXPECT_EQ(m_remotes.originHead(), theirs);
}

TEST_F(BranchSync, PullAndFastForwardTakeTheRemoteCommits) {
    const auto first = m_remotes.otherPushes("one.txt", "1\n");
    m_repo.git({"fetch", "-q"});
    EXPECT_EQ(model().behindCount(), 1);
    EXPECT_EQ(perform(Op::pull), std::nullopt);
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(m_repo, "HEAD"), first);
    EXPECT_EQ(model().behindCount(), 0);

    const auto second = m_remotes.otherPushes("two.txt", "2\n");
    EXPECT_EQ(perform(Op::fastForward), std::nullopt);
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(m_repo, "HEAD"), second);
}

TEST_F(BranchSync, FastForwardFailsOnDivergedHistoryAndRefreshes) {
    m_remotes.otherPushes("theirs.txt", "t\n");
    const auto mine = m_repo.commitFile("mine.txt", "m\n", "mine");
    model();
    const auto generation = model().loadGeneration();
    const auto result = perform(Op::fastForward);
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find("fast-forward"), std::string::npos) << *result;
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(m_repo, "HEAD"), mine);
    EXPECT_GT(model().loadGeneration(), generation);
    // The failed pull fetched: the model now knows it is behind.
    EXPECT_EQ(model().behindCount(), 1);
}

TEST_F(BranchSync, RebaseReplaysLocalWorkOnTheMainBranch) {
    const auto theirs = m_remotes.otherPushes("theirs.txt", "t\n");
    m_repo.commitFile("mine.txt", "m\n", "mine");
    EXPECT_EQ(perform(Op::rebase), std::nullopt);
    EXPECT_EQ(test::RepositoryWithOrigin::revisionOf(m_repo, "HEAD^"), theirs);
    EXPECT_EQ(model().commits().front().subject, "mine");
    EXPECT_EQ(model().aheadCount(), 1);
}

TEST_F(BranchSync, FetchPrunesBranchesGoneFromTheRemote) {
    m_repo.git({"push", "-q", "origin", "main:gone"});
    m_repo.git({"fetch", "-q"});
    const std::vector<std::string> tracking{"rev-parse", "--verify", "--quiet", "refs/remotes/origin/gone"};
    ASSERT_EQ(m_repo.tryGit(tracking).status, 0);
    m_remotes.other().git({"push", "-q", "origin", "--delete", "gone"});
    EXPECT_EQ(perform(Op::fetch), std::nullopt);
    EXPECT_NE(m_repo.tryGit(tracking).status, 0);
}

TEST_F(BranchSync, CommitStepEmptiesTheDraftEvenWhenThePushFails) {
    m_repo.write("staged.txt", "s\n");
    m_repo.git({"add", "staged.txt"});
    m_remotes.otherPushes("theirs.txt", "t\n");
    model().setCommitMessage("add staged");
    const auto result = perform(Op::commitAndPush);
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find("rejected"), std::string::npos) << *result;
    EXPECT_EQ(model().commitMessage(), "");
    EXPECT_EQ(model().commits().front().subject, "add staged");

    // A failing commit keeps the draft and pushes nothing.
    const test::GitCommandTrace trace;
    model().setCommitMessage("nothing staged");
    const auto refused = perform(Op::commitAndPush);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("nothing to commit"), std::string::npos) << *refused;
    EXPECT_EQ(model().commitMessage(), "nothing staged");
    EXPECT_TRUE(trace.commands({"push"}).empty());
}

// Sync is fetch, pull and push; each step's failure ends it with its own text.
struct SyncFailureRow {
    std::string name;
    std::function<void(test::RepositoryWithOrigin&)> breakStep;
    std::string expectedStart;
    std::string expectedPart;
    bool refreshes;
    std::vector<std::vector<std::string>> commands;
};

class BranchSyncFailure : public BranchSync, public testing::WithParamInterface<SyncFailureRow> {};

TEST_P(BranchSyncFailure, StopsAtTheFailingStep) {
    const auto& row = GetParam();
    row.breakStep(m_remotes);
    model();
    const auto generation = model().loadGeneration();
    const test::GitCommandTrace trace;
    const auto result = perform(Op::sync);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->starts_with(row.expectedStart)) << *result;
    EXPECT_NE(result->find(row.expectedPart), std::string::npos) << *result;
    EXPECT_EQ(model().loadGeneration() != generation, row.refreshes);
    EXPECT_EQ(test::operationCommands(trace), row.commands);
    EXPECT_EQ(model().activeOperation(), std::nullopt);
}

const std::vector<std::string> kSyncPush{"push", "--set-upstream", "--end-of-options", "origin", "main"};

INSTANTIATE_TEST_SUITE_P(
    Rows, BranchSyncFailure,
    testing::Values(
        SyncFailureRow{"FetchUnprefixedAndUnrefreshed",
                       [](test::RepositoryWithOrigin& remotes) {
                           remotes.otherPushes("theirs.txt", "t\n");
                           remotes.repo.git({"remote", "set-url", "origin", (remotes.origin.path() / "missing").string()});
                       },
                       "fatal: ", "does not appear to be a git repository", false, {{"fetch", "--prune"}}},
        SyncFailureRow{"PullPrefixedAndRefreshed",
                       [](test::RepositoryWithOrigin& remotes) {
                           remotes.otherPushes("theirs.txt", "t\n");
                           remotes.repo.commitFile("mine.txt", "m\n", "mine");
                       },
                       "Sync failed: ", "divergent branches", true, {{"fetch", "--prune"}, {"pull"}}},
        SyncFailureRow{"PushAsItIsAndRefreshed",
                       [](test::RepositoryWithOrigin& remotes) {
                           remotes.repo.commitFile("mine.txt", "m\n", "mine");
                           const auto hook = remotes.origin.write("hooks/pre-receive", "#!/bin/sh\necho closed for pushes >&2\nexit 1\n");
                           ::chmod(hook.c_str(), 0755);
                       },
                       "remote: closed for pushes", "pre-receive hook declined", true,
                       {{"fetch", "--prune"}, {"pull"}, kSyncPush}}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
