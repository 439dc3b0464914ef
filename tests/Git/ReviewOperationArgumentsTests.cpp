#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "AI/RowPrinter.h"
#include "Git/GitReviewModel.h"
#include "ReviewModelHarness.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;
using Result = GitReviewModel::OperationResult;
using Op = SourceControlOperation;

// A repository on main tracking its bare origin, with one staged change, one unstaged change,
// one untracked file, a stash and a side branch; a plain folder; gh when the row wants it.
struct OperationScene {
    test::RepositoryWithOrigin remotes;
    test::TempDir plain;
    std::string modelPath = remotes.repo.pathString();
    std::optional<test::FakeGh> gh;

    OperationScene() {
        auto& repo = remotes.repo;
        repo.commitFile("-dash file.txt", "tracked\n", "second");
        repo.git({"branch", "side"});
        repo.write("stashed.txt", "s\n");
        repo.git({"stash", "push", "-q", "--include-untracked"});
        repo.write("staged.txt", "staged\n");
        repo.git({"add", "staged.txt"});
        repo.write("-dash file.txt", "edited\n");
        repo.write("loose file.txt", "untracked\n");
    }
};

FileDiff copiedFile(const std::string& path, const std::string& from) {
    FileDiff file;
    file.path = path;
    file.status = GitFileStatus::copied(from);
    return file;
}

QCoro::Task<Result> readFullMessage(GitReviewModel& model) {
    const auto message = co_await model.fullCommitMessage(model.commits().front().id);
    co_return message == "second" ? std::nullopt : Result(message);
}

struct OperationArgumentsRow {
    std::string name;
    std::function<void(OperationScene&)> prepare;
    std::function<QCoro::Task<Result>(GitReviewModel&)> run;
    // "<head>" and "<parent>" stand for HEAD and its first parent before the operation.
    std::vector<std::vector<std::string>> expected;
    bool refreshes = true;
    Result expectedResult = std::nullopt;
};

class ReviewOperationArguments : public testing::TestWithParam<OperationArgumentsRow> {};

TEST_P(ReviewOperationArguments, RunsExactlyTheseCommands) {
    const auto& row = GetParam();
    OperationScene scene;
    if (row.prepare)
        row.prepare(scene);
    const auto head = test::RepositoryWithOrigin::revisionOf(scene.remotes.repo, "HEAD");
    const auto parent = test::RepositoryWithOrigin::revisionOf(scene.remotes.repo, "HEAD^");

    GitReviewModel model(scene.modelPath);
    ASSERT_TRUE(test::settled(model));
    const auto generation = model.loadGeneration();
    const test::GitCommandTrace trace;
    const auto result = test::awaited(row.run(model));
    ASSERT_TRUE(test::settled(model));

    EXPECT_EQ(result, row.expectedResult);
    EXPECT_EQ(model.activeOperation(), std::nullopt);
    EXPECT_FALSE(model.isRunningCommitAction());
    EXPECT_EQ(model.loadGeneration() != generation, row.refreshes);
    auto expected = row.expected;
    for (auto& command : expected)
        for (auto& argument : command) {
            if (argument == "<head>")
                argument = head;
            else if (argument == "<parent>")
                argument = parent;
            else if (const auto at = argument.find("<parent>"); at != std::string::npos)
                argument.replace(at, 8, parent);
        }
    EXPECT_EQ(test::operationCommands(trace), expected);
}

const std::vector<std::string> kPushMain{"push", "--set-upstream", "--end-of-options", "origin", "main"};

// Puts every local change away so that git may move HEAD.
void cleanTree(OperationScene& scene) {
    scene.remotes.repo.git({"stash", "-q", "--include-untracked"});
}

void withGh(OperationScene& scene) {
    scene.gh.emplace();
    scene.gh->answer("Creating pull request\nhttps://code.example/o/r/pull/9\n", "", 0);
}

void inPlainFolder(OperationScene& scene) {
    scene.modelPath = scene.plain.path().string();
}

QCoro::Task<Result> createPRError(GitReviewModel& model) {
    co_return (co_await model.createPR()).error;
}

INSTANTIATE_TEST_SUITE_P(
    WorkingTree, ReviewOperationArguments,
    testing::Values(
        OperationArgumentsRow{"DiscardNew", nullptr,
                              [](GitReviewModel& m) { return m.discard(test::fileNamed(m, "staged.txt")); },
                              {{"rm", "-f", "--", "staged.txt"}}},
        OperationArgumentsRow{"DiscardUntracked", nullptr,
                              [](GitReviewModel& m) { return m.discard(test::fileNamed(m, "loose file.txt")); },
                              {{"clean", "-fd", "--", "loose file.txt"}}},
        OperationArgumentsRow{"DiscardModified", nullptr,
                              [](GitReviewModel& m) { return m.discard(test::fileNamed(m, "-dash file.txt")); },
                              {{"restore", "--staged", "--worktree", "--", "-dash file.txt"}}},
        OperationArgumentsRow{"DiscardRenamedRestoresBothPaths",
                              [](OperationScene& s) {
                                  s.remotes.repo.git({"mv", "shared.txt", "moved.txt"});
                                  s.remotes.repo.write("moved.txt", "one\ntwo\nthree\nfour\nfive\n");
                                  s.remotes.repo.git({"add", "moved.txt"});
                              },
                              [](GitReviewModel& m) { return m.discard(test::fileNamed(m, "moved.txt")); },
                              {{"restore", "--staged", "--worktree", "--", "shared.txt", "moved.txt"}}},
        OperationArgumentsRow{"DiscardCopiedNamesTheCopyAlone",
                              [](OperationScene& s) {
                                  s.remotes.repo.write("copy.txt", "one\n");
                                  s.remotes.repo.git({"add", "copy.txt"});
                              },
                              [](GitReviewModel& m) { return m.discard(copiedFile("copy.txt", "shared.txt")); },
                              {{"restore", "--staged", "--worktree", "--", "copy.txt"}}},
        OperationArgumentsRow{"Stash", nullptr, [](GitReviewModel& m) { return m.stash(); },
                              {{"stash", "push", "--include-untracked"}}},
        OperationArgumentsRow{"StashPop", cleanTree,
                              [](GitReviewModel& m) { return m.stashPop(); }, {{"stash", "pop"}}},
        OperationArgumentsRow{"StageAll", nullptr, [](GitReviewModel& m) { return m.stageAll(); }, {{"add", "-A"}}},
        OperationArgumentsRow{"StageOne", nullptr, [](GitReviewModel& m) { return m.stage("-dash file.txt"); },
                              {{"add", "--", "-dash file.txt"}}},
        OperationArgumentsRow{"UnstageOne", nullptr, [](GitReviewModel& m) { return m.unstage("staged.txt"); },
                              {{"restore", "--staged", "--", "staged.txt"}}},
        OperationArgumentsRow{"StageSeveralInOrder", nullptr,
                              [](GitReviewModel& m) {
                                  return m.stagePaths({"loose file.txt", "-dash file.txt", "staged.txt"});
                              },
                              {{"add", "--", "loose file.txt", "-dash file.txt", "staged.txt"}}},
        OperationArgumentsRow{"UnstageSeveralInOrder", nullptr,
                              [](GitReviewModel& m) { return m.unstagePaths({"staged.txt", "-dash file.txt"}); },
                              {{"restore", "--staged", "--", "staged.txt", "-dash file.txt"}}},
        OperationArgumentsRow{"StageNothing", nullptr, [](GitReviewModel& m) { return m.stagePaths({}); }, {}, false},
        OperationArgumentsRow{"UnstageNothing", nullptr, [](GitReviewModel& m) { return m.unstagePaths({}); }, {}, false}),
    [](const auto& row) { return test::rowName(row); });

// Apart from the rows above so that ctest runs the two halves side by side: each row builds a
// repository with its remote.
INSTANTIATE_TEST_SUITE_P(
    WorkingTreeCommits, ReviewOperationArguments,
    testing::Values(
        OperationArgumentsRow{"Commit", nullptr, [](GitReviewModel& m) { return m.commit(" -m as typed\n", false); },
                              {{"commit", "-m", " -m as typed\n"}}},
        OperationArgumentsRow{"CommitIncludingAll", nullptr, [](GitReviewModel& m) { return m.commit("all", true); },
                              {{"add", "-A"}, {"commit", "-m", "all"}}},
        OperationArgumentsRow{"Push", nullptr, [](GitReviewModel& m) { return m.push(); }, {kPushMain}},
        OperationArgumentsRow{"PushWithoutBranch", inPlainFolder, [](GitReviewModel& m) { return m.push(); }, {}, false,
                              "No branch"},
        OperationArgumentsRow{"CreatePR", withGh, createPRError, {}}),
    [](const auto& row) { return test::rowName(row); });

INSTANTIATE_TEST_SUITE_P(
    SourceControl, ReviewOperationArguments,
    testing::Values(
        OperationArgumentsRow{"Commit", nullptr,
                              [](GitReviewModel& m) {
                                  m.setCommitMessage("staged work");
                                  return m.perform(Op::commit);
                              },
                              {{"commit", "-m", "staged work"}}},
        OperationArgumentsRow{"CommitAndPush", nullptr,
                              [](GitReviewModel& m) {
                                  m.setCommitMessage("staged work");
                                  return m.perform(Op::commitAndPush);
                              },
                              {{"commit", "-m", "staged work"}, kPushMain}},
        OperationArgumentsRow{"CommitAndSync", nullptr,
                              [](GitReviewModel& m) {
                                  m.setCommitMessage("staged work");
                                  return m.perform(Op::commitAndSync);
                              },
                              {{"commit", "-m", "staged work"}, {"fetch", "--prune"}, {"pull"}, kPushMain}},
        OperationArgumentsRow{"StageAll", nullptr, [](GitReviewModel& m) { return m.perform(Op::stageAll); },
                              {{"add", "-A"}}},
        OperationArgumentsRow{"Push", nullptr, [](GitReviewModel& m) { return m.perform(Op::push); }, {kPushMain}},
        OperationArgumentsRow{"Publish", [](OperationScene& s) { s.remotes.repo.git({"switch", "-q", "side"}); },
                              [](GitReviewModel& m) { return m.perform(Op::publish); },
                              {{"push", "--set-upstream", "--end-of-options", "origin", "side"}}},
        OperationArgumentsRow{"ForcePushWithLease", nullptr, [](GitReviewModel& m) { return m.perform(Op::forcePush); },
                              {{"push", "--force-with-lease", "--set-upstream", "--end-of-options", "origin", "main"}}},
        OperationArgumentsRow{"CreatePR", withGh, [](GitReviewModel& m) { return m.perform(Op::createPR); }, {}},
        OperationArgumentsRow{"Pull", nullptr, [](GitReviewModel& m) { return m.perform(Op::pull); }, {{"pull"}}},
        OperationArgumentsRow{"FastForward", nullptr, [](GitReviewModel& m) { return m.perform(Op::fastForward); },
                              {{"pull", "--ff-only"}}},
        OperationArgumentsRow{"Sync", nullptr, [](GitReviewModel& m) { return m.perform(Op::sync); },
                              {{"fetch", "--prune"}, {"pull"}, kPushMain}},
        OperationArgumentsRow{"Rebase", cleanTree,
                              [](GitReviewModel& m) { return m.perform(Op::rebase); },
                              {{"pull", "--rebase", "origin", "main"}}},
        OperationArgumentsRow{"Fetch", nullptr, [](GitReviewModel& m) { return m.perform(Op::fetch); },
                              {{"fetch", "--prune"}}},
        OperationArgumentsRow{"PushWithoutBranch", inPlainFolder, [](GitReviewModel& m) { return m.perform(Op::push); },
                              {}, false, "No branch"},
        OperationArgumentsRow{"RebaseWithoutMainBranch",
                              [](OperationScene& s) { s.remotes.repo.git({"branch", "-m", "main", "trunk"}); },
                              [](GitReviewModel& m) { return m.perform(Op::rebase); }, {}, false, "No main branch"}),
    [](const auto& row) { return test::rowName(row); });

INSTANTIATE_TEST_SUITE_P(
    CommitMenu, ReviewOperationArguments,
    testing::Values(
        OperationArgumentsRow{"SwitchBranch", cleanTree,
                              [](GitReviewModel& m) { return m.switchBranch("side"); },
                              {{"switch", "--end-of-options", "side"}}},
        OperationArgumentsRow{"ResetSoft", nullptr,
                              [](GitReviewModel& m) { return m.reset(m.commits()[1].id, GitResetMode::soft); },
                              {{"reset", "--soft", "<parent>"}}},
        OperationArgumentsRow{"ResetMixed", nullptr,
                              [](GitReviewModel& m) { return m.reset(m.commits()[1].id, GitResetMode::mixed); },
                              {{"reset", "--mixed", "<parent>"}}},
        OperationArgumentsRow{"ResetHard", nullptr,
                              [](GitReviewModel& m) { return m.reset(m.commits()[1].id, GitResetMode::hard); },
                              {{"reset", "--hard", "<parent>"}}},
        OperationArgumentsRow{"ResetRefusesWhatIsNoHash", nullptr,
                              [](GitReviewModel& m) { return m.reset("--hard", GitResetMode::soft); }, {}, false,
                              "Not a commit hash: --hard"},
        OperationArgumentsRow{"CheckoutDetached", cleanTree,
                              [](GitReviewModel& m) { return m.checkoutDetached(m.commits()[1].id); },
                              {{"switch", "--detach", "--end-of-options", "<parent>"}}},
        OperationArgumentsRow{"CreateBranchAndSwitch", cleanTree,
                              [](GitReviewModel& m) { return m.createBranch("topic", m.commits()[1].id, true); },
                              {{"switch", "-c", "topic", "--end-of-options", "<parent>"}}},
        OperationArgumentsRow{"CreateBranch", nullptr,
                              [](GitReviewModel& m) { return m.createBranch("topic", m.commits()[1].id, false); },
                              {{"branch", "--end-of-options", "topic", "<parent>"}}},
        OperationArgumentsRow{"CreateTag", nullptr,
                              [](GitReviewModel& m) { return m.createTag("v1.0", m.commits()[0].id); },
                              {{"tag", "--end-of-options", "v1.0", "<head>"}}},
        OperationArgumentsRow{"Revert", cleanTree,
                              [](GitReviewModel& m) { return m.revert(m.commits()[0]); },
                              {{"revert", "--no-edit", "--end-of-options", "<head>"}}},
        OperationArgumentsRow{"RevertMerge",
                              [](OperationScene& s) {
                                  auto& repo = s.remotes.repo;
                                  repo.git({"stash", "-q", "--include-untracked"});
                                  repo.git({"switch", "-q", "side"});
                                  repo.commitFile("side.txt", "s\n", "side");
                                  repo.git({"switch", "-q", "main"});
                                  repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
                              },
                              [](GitReviewModel& m) { return m.revert(m.commits()[0]); },
                              {{"revert", "--no-edit", "-m", "1", "--end-of-options", "<head>"}}},
        OperationArgumentsRow{"UndoLastCommit", nullptr, [](GitReviewModel& m) { return m.undoLastCommit(m.commits()[0]); },
                              {{"rev-parse", "--verify", "--quiet", "HEAD"},
                               {"update-ref", "-m", "undo commit: moving to <parent>", "--end-of-options", "HEAD",
                                "<parent>", "<head>"}}},
        OperationArgumentsRow{"UndoOfTheRootCommit", nullptr,
                              [](GitReviewModel& m) { return m.undoLastCommit(m.commits().back()); }, {}, false,
                              "The first commit of a branch cannot be undone"},
        OperationArgumentsRow{"FullCommitMessage", nullptr, readFullMessage,
                              {{"log", "-1", "--format=%B", "--end-of-options", "<head>"}}, false}),
    [](const auto& row) { return test::rowName(row); });

TEST(ReviewOperationArgumentsWithoutGh, CreatePRRefusesAndRunsNothing) {
    if (GitRunner::ghExecutable())
        GTEST_SKIP() << "gh is installed on this machine";
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto generation = model.loadGeneration();
    EXPECT_EQ(test::awaited(model.createPR()),
              (GitReviewModel::PullRequestResult{std::nullopt, "GitHub CLI (gh) is not installed"}));
    EXPECT_EQ(test::awaited(model.perform(Op::createPR)), "GitHub CLI (gh) is not installed");
    EXPECT_EQ(model.loadGeneration(), generation);
    EXPECT_EQ(model.activeOperation(), std::nullopt);
}

} // namespace
} // namespace kelvra
