#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Git/GitReviewModel.h"
#include "Git/GitText.h"
#include "Process/ProcessRunner.h"
#include "support/GitCommandTrace.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// Spins the event loop until the condition holds; false after a generous limit so a broken
// load fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool settled(const GitReviewModel& model) {
    return waitUntil([&] { return !model.isLoading() && !model.isLoadingCommits(); });
}

const FileDiff* fileAt(const GitReviewModel& model, const std::string& path) {
    for (const auto& file : model.files())
        if (file.path == path)
            return &file;
    return nullptr;
}

using GitTrace = test::GitCommandTrace;

TEST(GitReviewModel, HeadModeSnapshotInOrder) {
    test::GitRepoFixture repo;
    repo.write("changed.txt", "a\nb\n");
    repo.write("staged.txt", "s\n");
    repo.commitAll("base");
    repo.write("changed.txt", "a\nB\nc\n");
    repo.write("staged.txt", "s2\n");
    repo.git({"add", "staged.txt"});
    repo.write("new.txt", "one\ntwo\n");

    GitTrace trace;
    GitReviewModel model(repo.pathString());
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(settled(model));

    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.branch(), "main");
    EXPECT_EQ(model.availableBranches(), std::vector<std::string>{"main"});
    EXPECT_EQ(model.mainBranchName(), "main");
    ASSERT_EQ(model.files().size(), 3u);
    EXPECT_EQ(model.files()[0].path, "changed.txt");
    EXPECT_EQ(model.files()[1].path, "staged.txt");
    EXPECT_EQ(model.files()[2].path, "new.txt");
    EXPECT_EQ(model.files()[2].status, GitFileStatus::untracked());
    EXPECT_EQ(model.files()[2].additions, 2);
    EXPECT_EQ(model.totalAdditions(), 2 + 1 + 2);
    EXPECT_EQ(model.totalDeletions(), 1 + 1);
    EXPECT_EQ(model.selectedPath(), "changed.txt");
    EXPECT_EQ(model.stagedNumstat().at("staged.txt"), (LineCounts{1, 1}));
    EXPECT_EQ(model.unstagedNumstat().at("changed.txt"), (LineCounts{2, 1}));
    EXPECT_EQ(model.workingEntries().size(), 3u);
    EXPECT_TRUE(model.upstreamKnown());
    EXPECT_FALSE(model.hasUpstream());
    EXPECT_FALSE(model.hasRemote());
    EXPECT_EQ(model.existingPRURL(), std::nullopt);
    EXPECT_EQ(model.stashCount(), 0);
    const auto status = model.sourceStatus();
    EXPECT_EQ(status.stagedCount, 1);
    EXPECT_EQ(status.unstagedCount, 1);
    EXPECT_EQ(status.untrackedCount, 1);

    // The branch and the branch list come first, one after the other; everything after them runs
    // at once, so only the set of the rest is fixed.
    const std::vector<std::string> head{"rev-parse", "--abbrev-ref", "HEAD"};
    const std::vector<std::string> branch{"branch", "--format=%(refname:short)"};
    auto commands = trace.commands({"rev-parse", "branch", "diff", "status", "remote", "stash"});
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], head);
    EXPECT_EQ(commands[1], branch);
    EXPECT_TRUE(trace.exitedBeforeStart(head, branch));
    std::vector<std::vector<std::string>> rest(commands.begin() + 2, commands.end());
    std::vector<std::vector<std::string>> expected{
        {"diff", "--no-color", "HEAD"},
        {"diff", "--numstat", "HEAD"},
        {"status", "--porcelain", "-z"},
        {"diff", "--cached", "--numstat"},
        {"diff", "--numstat"},
        {"remote"},
        {"rev-parse", "--abbrev-ref", "@{upstream}"},
        {"stash", "list", "--format=%gd"},
    };
    std::sort(rest.begin(), rest.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rest, expected);
    for (const auto& command : expected)
        EXPECT_TRUE(trace.exitedBeforeStart(branch, command)) << command[0];
    const auto history = trace.commands({"log", "rev-list"});
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0], (std::vector<std::string>{"log", "--format=%H%x1f%an%x1f%at%x1f%P%x1f%D%x1f%s%x1e",
                                                    "--topo-order", "-n", "51", "HEAD"}));
    EXPECT_EQ(history[1], (std::vector<std::string>{"rev-list", "@{upstream}..HEAD", "-n", "51"}));
}

TEST(GitReviewModel, SnapshotLoadsOnASingleWorkerThread) {
    // The load holds the pool's only thread while it waits for its parallel commands: they must
    // still run, and the result be the same as with many threads.
    ProcessRunner::workerPool().setMaxThreadCount(1);
    test::GitRepoFixture repo;
    repo.write("changed.txt", "a\n");
    repo.commitAll("base");
    repo.write("changed.txt", "b\n");
    repo.write("new.txt", "n\n");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    ASSERT_EQ(model.files().size(), 2u);
    EXPECT_EQ(model.files()[0].path, "changed.txt");
    EXPECT_EQ(model.files()[1].path, "new.txt");
    EXPECT_EQ(model.unstagedNumstat().at("changed.txt"), (LineCounts{1, 1}));
    EXPECT_EQ(model.workingEntries().size(), 2u);
}

TEST(GitReviewModel, MainBranchNameAndDetachedHead) {
    test::GitRepoFixture masterOnly("master");
    masterOnly.commitFile("a", "a\n", "one");
    GitReviewModel masterModel(masterOnly.pathString());

    test::GitRepoFixture both("master");
    const auto first = both.commitFile("a", "a\n", "one");
    both.git({"branch", "main"});
    both.commitFile("b", "b\n", "two");
    both.git({"checkout", "-q", "--detach", first});
    GitReviewModel bothModel(both.pathString());

    ASSERT_TRUE(settled(masterModel));
    ASSERT_TRUE(settled(bothModel));
    EXPECT_EQ(masterModel.mainBranchName(), "master");
    EXPECT_EQ(bothModel.mainBranchName(), "main");
    EXPECT_EQ(bothModel.branch(), "HEAD");
    EXPECT_FALSE(bothModel.sourceStatus().hasBranch);
}

TEST(GitReviewModel, NotARepository) {
    test::TempDir plain;
    GitReviewModel model(plain.path().string());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.errorMessage(), "Not a Git repository: " + plain.path().string());
    EXPECT_FALSE(model.upstreamKnown());
    EXPECT_TRUE(model.files().empty());
    EXPECT_EQ(model.branch(), std::nullopt);
    EXPECT_TRUE(model.commits().empty());
    EXPECT_EQ(model.unpushedSHAs(), std::nullopt);
}

TEST(GitReviewModel, BranchWithoutCommitsShowsStagedAndUntrackedFiles) {
    test::GitRepoFixture repo;
    repo.write("staged.txt", "x\ny\n");
    repo.git({"add", "staged.txt"});
    repo.write("loose.txt", "z\n");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.branch(), "main");
    ASSERT_NE(fileAt(model, "staged.txt"), nullptr);
    EXPECT_EQ(fileAt(model, "staged.txt")->status, GitFileStatus::added());
    EXPECT_EQ(fileAt(model, "staged.txt")->additions, 2);
    ASSERT_NE(fileAt(model, "loose.txt"), nullptr);
    EXPECT_EQ(fileAt(model, "loose.txt")->status, GitFileStatus::untracked());
    EXPECT_EQ(model.sourceStatus().stagedCount, 1);
    EXPECT_TRUE(model.commits().empty());
    EXPECT_FALSE(model.hasMoreCommits());
    EXPECT_EQ(model.unpushedSHAs(), std::nullopt);
}

TEST(GitReviewModel, BranchModesCompareWithTheMergeBase) {
    test::GitRepoFixture repo;
    repo.commitFile("base.txt", "base\n", "base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.commitFile("feature.txt", "f\n", "feature work");
    repo.git({"checkout", "-q", "main"});
    repo.commitFile("main-only.txt", "m\n", "main moves on");
    repo.git({"checkout", "-q", "feature"});
    repo.write("wip.txt", "w\n");

    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    {
        GitTrace baseTrace;
        model.setDiffMode(DiffMode::mainBranch("main"));
        EXPECT_TRUE(model.isLoading());
        ASSERT_TRUE(settled(model));
        ASSERT_NE(fileAt(model, "feature.txt"), nullptr);
        EXPECT_EQ(fileAt(model, "feature.txt")->status, GitFileStatus::added());
        EXPECT_EQ(fileAt(model, "main-only.txt"), nullptr);
        EXPECT_NE(fileAt(model, "wip.txt"), nullptr);

        // The diffs need the merge base, so they start only once it is known.
        const auto mergeBases = baseTrace.commands({"merge-base"});
        ASSERT_EQ(mergeBases.size(), 1u);
        const std::string base(GitText::trimmed(repo.git({"merge-base", "HEAD", "main"})));
        for (const auto& diff : {std::vector<std::string>{"diff", "--no-color", base},
                                 std::vector<std::string>{"diff", "--numstat", base}})
            EXPECT_TRUE(baseTrace.exitedBeforeStart(mergeBases[0], diff)) << diff[1];
    }

    GitTrace trace;
    model.setDiffMode(DiffMode::otherBranch("--output=/tmp/kelvra-should-not-exist"));
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.errorMessage(), "No merge base with --output=/tmp/kelvra-should-not-exist");
    EXPECT_EQ(model.branch(), "feature");
    EXPECT_EQ(model.availableBranches(), (std::vector<std::string>{"feature", "main"}));
    EXPECT_TRUE(model.files().empty());
    EXPECT_TRUE(model.workingEntries().empty());
    EXPECT_FALSE(model.upstreamKnown());
    EXPECT_FALSE(std::filesystem::exists("/tmp/kelvra-should-not-exist"));
    EXPECT_EQ(trace.commands({"merge-base"}),
              (std::vector<std::vector<std::string>>{
                  {"merge-base", "--end-of-options", "HEAD", "--output=/tmp/kelvra-should-not-exist"}}));
}

TEST(GitReviewModel, CommitModeShowsOneCommitWithoutUntrackedPreviews) {
    test::GitRepoFixture repo;
    const auto root = repo.commitFile("a.txt", "a\n", "root");
    const auto second = repo.commitFile("b.txt", "b\nc\n", "second");
    repo.write("untracked.txt", "u\n");

    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    model.setDiffMode(DiffMode::commit(second));
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.files().size(), 1u);
    EXPECT_EQ(model.files()[0].path, "b.txt");
    EXPECT_EQ(model.files()[0].additions, 2);
    ASSERT_EQ(model.workingEntries().size(), 1u);
    EXPECT_EQ(model.workingEntries()[0].path, "untracked.txt");

    model.setDiffMode(DiffMode::commit(root));
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(model.files().size(), 1u);
    EXPECT_EQ(model.files()[0].path, "a.txt");
    EXPECT_EQ(model.files()[0].status, GitFileStatus::added());
}

TEST(GitReviewModel, SameDiffModeStartsNoLoad) {
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    const auto generation = model.loadGeneration();
    model.setDiffMode(DiffMode::head());
    EXPECT_EQ(model.loadGeneration(), generation);
    EXPECT_FALSE(model.isLoading());
}

TEST(GitReviewModel, AheadBehindAgainstOriginAndUnpushedSet) {
    test::GitRepoFixture origin("main", true);
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    repo.git({"remote", "add", "origin", origin.pathString()});
    repo.git({"push", "-q", "-u", "origin", "main"});

    // Someone else pushes one commit; we make two of our own.
    test::GitRepoFixture other;
    other.git({"remote", "add", "origin", origin.pathString()});
    other.git({"fetch", "-q", "origin"});
    other.git({"checkout", "-q", "-B", "main", "origin/main"});
    other.commitFile("theirs", "t\n", "theirs");
    other.git({"push", "-q", "origin", "main"});
    repo.git({"fetch", "-q", "origin"});
    const auto mine1 = repo.commitFile("m1", "1\n", "mine 1");
    const auto mine2 = repo.commitFile("m2", "2\n", "mine 2");
    repo.git({"remote", "set-url", "origin", "git@code.example:team/project.git"});
    repo.git({"stash", "list"});
    repo.write("a", "changed\n");
    repo.git({"stash", "-q"});

    GitTrace trace;
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.hasUpstream());
    EXPECT_EQ(model.upstreamName(), "origin/main");
    // The origin lookup and the distance need the answers of the lookups before them.
    EXPECT_TRUE(trace.exitedBeforeStart({"remote"}, {"remote", "get-url", "origin"}));
    EXPECT_TRUE(trace.exitedBeforeStart({"rev-parse", "--abbrev-ref", "@{upstream}"},
                                        {"rev-list", "--left-right", "--count", "@{upstream}...HEAD"}));
    EXPECT_EQ(model.aheadCount(), 2);
    EXPECT_EQ(model.unpushedCommits(), 2);
    EXPECT_EQ(model.behindCount(), 1);
    EXPECT_TRUE(model.hasRemote());
    EXPECT_EQ(model.remoteWebURL(), "https://code.example/team/project");
    EXPECT_EQ(model.stashCount(), 1);
    EXPECT_EQ(model.unpushedSHAs(), (std::set<std::string>{mine1, mine2}));
    EXPECT_EQ(model.sourceStatus().baseRefLabel, "origin/main");
}

TEST(GitReviewModel, RemoteWithoutOriginAndLevelUpstream) {
    test::GitRepoFixture origin("main", true);
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    repo.git({"remote", "add", "upstream", origin.pathString()});
    repo.git({"push", "-q", "-u", "upstream", "main"});
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.hasRemote());
    EXPECT_EQ(model.remoteWebURL(), std::nullopt);
    EXPECT_EQ(model.unpushedSHAs(), std::set<std::string>{});
    EXPECT_EQ(model.aheadCount(), 0);
}

TEST(GitReviewModel, PullRequestAddressFromGh) {
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    test::TempDir bin;
    const auto gh = bin.write("gh", "#!/bin/sh\n"
                                    "[ \"$*\" = \"pr view --json url\" ] || exit 2\n"
                                    "cat \"$(dirname \"$0\")/answer\"\n");
    ::chmod(gh.c_str(), 0755);
    const std::string path = bin.path().string() + ":" + std::getenv("PATH");
    test::ScopedEnv env("PATH", path.c_str());

    bin.write("answer", R"({"url":"https://code.example/o/r/pull/7"})");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.existingPRURL(), "https://code.example/o/r/pull/7");

    bin.write("answer", "not json");
    model.refresh();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.existingPRURL(), std::nullopt);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(GitReviewModel, SecondRefreshDropsTheFirstAnswer) {
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    repo.write("b", "b\n");
    int applied = 0;
    int historyApplied = 0;
    GitReviewModel model(repo.pathString());
    QObject::connect(&model, &GitReviewModel::snapshotApplied, [&] { ++applied; });
    QObject::connect(&model, &GitReviewModel::historyApplied, [&] { ++historyApplied; });
    model.refresh();
    EXPECT_TRUE(model.isLoading());
    EXPECT_TRUE(model.isLoadingCommits());
    ASSERT_TRUE(settled(model));
    // Both loads have finished by now or will be dropped; give the first a chance to land.
    GitReviewModel probe(repo.pathString());
    ASSERT_TRUE(settled(probe));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(historyApplied, 1);
    EXPECT_EQ(model.loadGeneration(), 2);
    EXPECT_EQ(model.historyGeneration(), 2);
}

TEST(GitReviewModel, SelectionFollowsTheFiles) {
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    repo.write("x.txt", "x\n");
    repo.write("y.txt", "y\n");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));
    model.setSelectedPath("y.txt");
    ASSERT_NE(model.selectedFile(), nullptr);

    std::filesystem::remove(repo.path() / "y.txt");
    model.refresh();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selectedPath(), "x.txt");

    std::filesystem::remove(repo.path() / "x.txt");
    model.refresh();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selectedPath(), std::nullopt);
    EXPECT_EQ(model.selectedFile(), nullptr);
}

TEST(GitReviewModel, HistoryWindowOf50WithProbe) {
    test::GitRepoFixture repo;
    for (int i = 1; i <= 50; ++i)
        repo.git({"commit", "-q", "--allow-empty", "-m", "commit " + std::to_string(i)});
    GitReviewModel fifty(repo.pathString());
    ASSERT_TRUE(settled(fifty));
    EXPECT_EQ(fifty.commits().size(), 50u);
    EXPECT_FALSE(fifty.hasMoreCommits());

    repo.git({"commit", "-q", "--allow-empty", "-m", "commit 51"});
    fifty.refreshHistory();
    ASSERT_TRUE(settled(fifty));
    ASSERT_EQ(fifty.commits().size(), 50u);
    EXPECT_TRUE(fifty.hasMoreCommits());
    EXPECT_EQ(fifty.commits().front().subject, "commit 51");
    EXPECT_EQ(fifty.commits().back().subject, "commit 2");
}

TEST(GitReviewModel, CommitFilesCachedUntilTheNextHistoryReload) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "one");
    repo.git({"mv", "a.txt", "b.txt"});
    const auto sha = repo.commitFile("c.txt", "c\n", "two");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(settled(model));

    GitTrace trace;
    model.loadCommitFiles(sha);
    ASSERT_TRUE(waitUntil([&] { return model.commitFiles().count(sha) == 1; }));
    EXPECT_EQ(model.commitFiles().at(sha),
              (std::vector<GitCommitFile>{{"b.txt", GitFileStatus::renamed("a.txt")},
                                          {"c.txt", GitFileStatus::added()}}));
    model.loadCommitFiles(sha);
    model.loadCommitFiles("0000000000000000000000000000000000000000");
    ASSERT_TRUE(waitUntil([&] { return model.commitFiles().size() == 2; }));
    EXPECT_TRUE(model.commitFiles().at("0000000000000000000000000000000000000000").empty());
    EXPECT_EQ(trace.commands({"show"}).size(), 2u);

    model.refreshHistory();
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.commitFiles().empty());
    model.loadCommitFiles(sha);
    ASSERT_TRUE(waitUntil([&] { return model.commitFiles().count(sha) == 1; }));
    EXPECT_EQ(trace.commands({"show"}).size(), 3u);
    EXPECT_EQ(trace.commands({"show"}).back(),
              (std::vector<std::string>{"show", "--name-status", "--format=", "--end-of-options", sha}));
}

TEST(GitReviewModel, ReleasedWhileLoadingDropsTheAnswer) {
    test::GitRepoFixture repo;
    repo.commitFile("a", "a\n", "one");
    { GitReviewModel model(repo.pathString()); }
    // The detached loads finish against a dead model without touching it.
    GitReviewModel probe(repo.pathString());
    ASSERT_TRUE(settled(probe));
    EXPECT_EQ(probe.branch(), "main");
}

} // namespace
} // namespace kelvra
