#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroTask>

#include "CheckpointTestSupport.h"
#include "Checkpoints/CheckpointGit.h"
#include "Checkpoints/CheckpointPathRemover.h"
#include "Checkpoints/CheckpointTempDirectory.h"
#include "Workspaces/RowName.h"
#include "core/DataPaths.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::GitCommandTrace;
using checkpoints_test::gitLine;

constexpr const char* kGitTestKey = "repo-0123456789ab";

CheckpointGit::SnapshotOutcome gitTestSnapshot(const test::GitRepoFixture& repo, std::int64_t seq,
                                               std::optional<CheckpointGit::Previous> previous = std::nullopt,
                                               CheckpointTrigger trigger = CheckpointTrigger::afterTurn) {
    return QCoro::waitFor(CheckpointGit::snapshot(repo.pathString(), kGitTestKey, seq, trigger, std::move(previous)));
}

CheckpointGit::Created gitTestCreated(const test::GitRepoFixture& repo, std::int64_t seq,
                                      std::optional<CheckpointGit::Previous> previous = std::nullopt) {
    const auto outcome = gitTestSnapshot(repo, seq, std::move(previous));
    if (const auto* failed = std::get_if<CheckpointGit::Failed>(&outcome))
        ADD_FAILURE() << failed->stage << ": " << failed->standardError;
    const auto* created = std::get_if<CheckpointGit::Created>(&outcome);
    return created ? *created : CheckpointGit::Created{};
}

std::optional<std::string> gitTestRestore(const test::GitRepoFixture& repo, const std::string& target,
                                          const std::string& safety) {
    return QCoro::waitFor(CheckpointGit::restoreFiles(repo.pathString(), target, safety));
}

std::string gitTestFile(const test::GitRepoFixture& repo, const std::string& relative) {
    return test::readFile(repo.path() / relative);
}

// The tree the plain sequence gives: HEAD (or nothing) read into an empty index, then every
// change added.
std::string plainSequenceTree(const test::GitRepoFixture& repo) {
    test::TempDir dir;
    const auto index = dir.path() / "plain.index";
    test::ScopedEnv env("GIT_INDEX_FILE", index.c_str());
    const bool hasHead = repo.tryGit({"rev-parse", "--verify", "--quiet", "HEAD"}).status == 0;
    repo.git({"read-tree", hasHead ? "HEAD" : "--empty"});
    repo.git({"add", "-A", "."});
    return gitLine(repo, {"write-tree"});
}

bool gitTestProcessDirectoryEmpty() {
    std::error_code ec;
    return fs::is_empty(CheckpointTempDirectory::processDirectory(), ec) || ec;
}

// ---- snapshots

TEST(CheckpointGitSnapshot, RecordsTheWorkingTreeWithoutTouchingIndexHeadOrBranches) {
    test::GitRepoFixture repo;
    repo.write(".gitignore", "*.log\n");
    repo.write("a.txt", "one\n");
    repo.write("b.txt", "bee\n");
    const std::string head = repo.commitAll("base");
    repo.git({"branch", "side"});
    repo.write("a.txt", "one\ntwo\n");
    repo.git({"add", "a.txt"});          // staged
    repo.write("a.txt", "one\ntwo\nthree\n"); // and changed again
    fs::remove(repo.path() / "b.txt");
    repo.write("new.txt", "fresh\n");
    repo.write("debug.log", "ignored\n");
    const std::string indexBefore = gitTestFile(repo, ".git/index");
    const std::string branchesBefore = repo.git({"for-each-ref", "refs/heads"});
    const std::string statusBefore = repo.git({"status", "--porcelain"});

    GitCommandTrace trace;
    const auto created = gitTestCreated(repo, 7);

    EXPECT_EQ(gitTestFile(repo, ".git/index"), indexBefore);
    EXPECT_EQ(gitLine(repo, {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(repo.git({"for-each-ref", "refs/heads"}), branchesBefore);
    EXPECT_EQ(repo.git({"status", "--porcelain"}), statusBefore);

    EXPECT_EQ(gitLine(repo, {"rev-parse", CheckpointGit::refName(kGitTestKey, 7)}), created.sha);
    EXPECT_EQ(gitLine(repo, {"rev-parse", created.sha + "^{tree}"}), created.treeSha);
    EXPECT_EQ(gitLine(repo, {"ls-tree", "--name-only", created.sha}), ".gitignore\na.txt\nnew.txt");
    EXPECT_EQ(gitLine(repo, {"show", created.sha + ":a.txt"}), "one\ntwo\nthree");
    EXPECT_EQ(gitLine(repo, {"log", "-1", "--format=%P|%an|%ae|%cn|%ce", created.sha}),
              head + "|Kelvra|checkpoints@kelvra.invalid|Kelvra|checkpoints@kelvra.invalid");
    EXPECT_THAT(gitLine(repo, {"log", "-1", "--format=%B", created.sha}),
                testing::MatchesRegex(R"(kelvra checkpoint \(afterTurn\) [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)"));
    EXPECT_EQ(created, (CheckpointGit::Created{created.sha, created.treeSha, 3, 3, 1}));
    EXPECT_TRUE(gitTestProcessDirectoryEmpty());

    // The ref is created, never moved: the command says it must not exist yet.
    const auto updates = trace.commands({"update-ref"});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], (std::vector<std::string>{"update-ref", CheckpointGit::refName(kGitTestKey, 7), created.sha, ""}));
}

TEST(CheckpointGitSnapshot, SameTreeTwiceIsUnchangedAndWritesNothing) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "one\n", "base");
    repo.write("a.txt", "two\n");
    const auto first = gitTestCreated(repo, 0);

    GitCommandTrace trace;
    const auto second = gitTestSnapshot(repo, 1, CheckpointGit::Previous{first.sha, first.treeSha});
    EXPECT_EQ(second, CheckpointGit::SnapshotOutcome(CheckpointGit::Unchanged{first.sha, first.treeSha}));
    EXPECT_TRUE(trace.commands({"commit-tree", "update-ref"}).empty());
    EXPECT_NE(repo.tryGit({"rev-parse", "--verify", "--quiet", CheckpointGit::refName(kGitTestKey, 1)}).status, 0);

    // Compared with the previous checkpoint, not with HEAD.
    repo.write("a.txt", "two\nthree\n");
    const auto third = gitTestCreated(repo, 1, CheckpointGit::Previous{first.sha, first.treeSha});
    EXPECT_EQ(third, (CheckpointGit::Created{third.sha, third.treeSha, 1, 1, 0}));
    EXPECT_EQ(gitLine(repo, {"log", "-1", "--format=%P", third.sha}), gitLine(repo, {"rev-parse", "HEAD"}));
}

// An edit of the same size in the same file-time tick as the user's index write: git can tell
// it from an unchanged file only by the index file's own time, which the copy must keep. The
// tick is made to coincide by setting the times back; ctime cannot be set, so it is not trusted.
TEST(CheckpointGitSnapshot, SameSizeEditInTheIndexWritesTickIsRecorded) {
    test::GitRepoFixture repo;
    repo.git({"config", "core.trustctime", "false"});
    const fs::path file = repo.write("a.txt", "same\n");
    repo.commitAll("base");
    const auto tick = fs::last_write_time(file);
    fs::last_write_time(repo.path() / ".git/index", tick);
    repo.write("a.txt", "edit\n");
    fs::last_write_time(file, tick);
    ASSERT_EQ(repo.git({"--no-optional-locks", "diff", "--name-only"}), "a.txt\n"); // git itself sees it

    const auto created = gitTestCreated(repo, 0);
    EXPECT_EQ(gitLine(repo, {"show", created.sha + ":a.txt"}), "edit");
}

TEST(CheckpointGitSnapshot, RepositoryWithoutCommitsRecordsParentlessCommits) {
    test::GitRepoFixture repo;
    const auto empty = gitTestCreated(repo, 0); // an empty tree is no refusal here
    EXPECT_EQ(empty.treeSha, CheckpointGit::kEmptyTreeSha1);
    EXPECT_EQ(empty, (CheckpointGit::Created{empty.sha, empty.treeSha, 0, 0, 0}));

    repo.write("a.txt", "one\n");
    const auto first = gitTestCreated(repo, 1);
    EXPECT_EQ(gitLine(repo, {"log", "-1", "--format=%P", first.sha}), "");
    EXPECT_EQ(first, (CheckpointGit::Created{first.sha, first.treeSha, 0, 0, 0}));
    EXPECT_EQ(repo.tryGit({"rev-parse", "--verify", "--quiet", "HEAD"}).status, 1);
}

class CheckpointGitEmptyTreeRefusal : public testing::TestWithParam<bool> {};

TEST_P(CheckpointGitEmptyTreeRefusal, RefusesToRecordEveryFileDeleted) {
    test::GitRepoFixture repo;
    if (GetParam())
        checkpoints_test::useSha256ObjectFormat(repo);
    repo.commitFile("a.txt", "one\n", "base");
    fs::remove(repo.path() / "a.txt");
    EXPECT_EQ(gitTestSnapshot(repo, 0),
              CheckpointGit::SnapshotOutcome(CheckpointGit::Failed{
                  "write-tree", "empty tree for a repository with commits — refusing to record"}));
    EXPECT_EQ(repo.git({"for-each-ref", "refs/kelvra"}), "");
    EXPECT_TRUE(gitTestProcessDirectoryEmpty());
}

INSTANTIATE_TEST_SUITE_P(ObjectFormats, CheckpointGitEmptyTreeRefusal, testing::Values(false, true),
                         [](const auto& row) { return row.param ? std::string("Sha256") : std::string("Sha1"); });

TEST(CheckpointGitSnapshot, Sha256RepositoryRecordsLongIds) {
    test::GitRepoFixture repo;
    checkpoints_test::useSha256ObjectFormat(repo);
    repo.commitFile("a.txt", "one\n", "base");
    repo.write("a.txt", "two\n");
    const auto created = gitTestCreated(repo, 0);
    EXPECT_EQ(created.sha.size(), 64u);
    EXPECT_EQ(created, (CheckpointGit::Created{created.sha, created.treeSha, 1, 1, 1}));
}

TEST(CheckpointGitSnapshot, FailingDiffStillCreatesWithoutCounts) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "one\n", "base");
    repo.write("a.txt", "two\n");
    // A previous checkpoint whose commit git no longer has: the statistics fail with 128.
    const auto created = gitTestCreated(repo, 0, CheckpointGit::Previous{std::string(40, 'e'), "other-tree"});
    EXPECT_FALSE(created.sha.empty());
    EXPECT_EQ(created, (CheckpointGit::Created{created.sha, created.treeSha, 0, 0, 0}));
}

TEST(CheckpointGitSnapshot, ExistingRefIsNeverOverwritten) {
    test::GitRepoFixture repo;
    const std::string head = repo.commitFile("a.txt", "one\n", "base");
    repo.git({"update-ref", CheckpointGit::refName(kGitTestKey, 3), head});
    repo.write("a.txt", "two\n");
    const auto outcome = gitTestSnapshot(repo, 3);
    const auto* failed = std::get_if<CheckpointGit::Failed>(&outcome);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->stage, "update-ref");
    EXPECT_NE(failed->standardError.find("already exists"), std::string::npos) << failed->standardError;
    EXPECT_EQ(gitLine(repo, {"rev-parse", CheckpointGit::refName(kGitTestKey, 3)}), head);
}

// Starting from a copy of the user's index gives the tree the plain sequence gives.
struct SeedRow {
    std::string name;
    std::function<void(const test::GitRepoFixture&)> prepare;
    bool seeded;         // started from the user's index
    bool readsWholeTree; // only unmerged entries, or no index at all, need the tree read in
    bool asksGit;        // the index's cached tree does not show it equal to HEAD
};

class CheckpointGitSeededIndex : public testing::TestWithParam<SeedRow> {};

TEST_P(CheckpointGitSeededIndex, GivesThePlainSequencesTree) {
    test::GitRepoFixture repo;
    repo.write(".gitignore", "*.log\nbuild/\n");
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commitAll("base");
    GetParam().prepare(repo);
    const std::string expected = plainSequenceTree(repo);

    GitCommandTrace trace;
    const auto created = gitTestCreated(repo, 0);
    EXPECT_EQ(created.treeSha, expected);
    EXPECT_EQ(trace.commands({"diff-index"}).size(), GetParam().asksGit ? 1u : 0u);
    const auto readTrees = trace.commands({"read-tree"});
    ASSERT_EQ(readTrees.size(), GetParam().readsWholeTree ? 1u : 0u);
    if (!readTrees.empty()) {
        EXPECT_EQ(std::find(readTrees[0].begin(), readTrees[0].end(), "--reset") != readTrees[0].end(),
                  GetParam().seeded);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckpointGitSeededIndex,
    testing::Values(
        SeedRow{"NothingStaged",
                [](const test::GitRepoFixture& repo) {
                    repo.write("a.txt", "changed\n");
                    repo.write("c.txt", "untracked\n");
                    repo.write("build/out.log", "ignored\n");
                },
                true, false, false},
        SeedRow{"StagedChanges",
                [](const test::GitRepoFixture& repo) {
                    repo.write("a.txt", "staged\n");
                    repo.write("c.txt", "staged new\n");
                    repo.git({"add", "a.txt", "c.txt"});
                    repo.write("a.txt", "then changed\n");
                    repo.git({"rm", "-q", "--cached", "b.txt"});
                },
                true, false, true},
        SeedRow{"ForceAddedIgnoredFile",
                [](const test::GitRepoFixture& repo) {
                    repo.write("build/out.log", "forced\n");
                    repo.git({"add", "-f", "build/out.log"});
                },
                true, false, true},
        SeedRow{"IntentToAdd",
                [](const test::GitRepoFixture& repo) {
                    repo.write("later.txt", "not yet\n");
                    repo.git({"add", "-N", "later.txt"});
                    repo.write("ignored.log", "intent\n");
                    repo.git({"add", "-N", "-f", "ignored.log"});
                },
                true, false, true},
        SeedRow{"TrackedIgnoredFileDroppedFromTheIndex",
                [](const test::GitRepoFixture& repo) {
                    repo.write("kept.log", "tracked\n");
                    repo.git({"add", "-f", "kept.log"});
                    repo.commitAll("track a log");
                    repo.git({"rm", "-q", "--cached", "kept.log"});
                },
                true, false, true},
        SeedRow{"StagedModeChange",
                [](const test::GitRepoFixture& repo) {
                    repo.git({"update-index", "--chmod=+x", "a.txt"});
                    fs::permissions(repo.path() / "b.txt", fs::perms::owner_exec, fs::perm_options::add);
                },
                true, false, true},
        SeedRow{"UnmergedEntries",
                [](const test::GitRepoFixture& repo) { repo.leaveUnmerged("a.txt"); },
                true, true, true},
        SeedRow{"NoUserIndex", [](const test::GitRepoFixture& repo) { fs::remove(repo.path() / ".git/index"); },
                false, true, false}),
    [](const auto& row) { return test::rowName(row); });

struct ShortstatRow {
    std::string name;
    std::string output;
    CheckpointGit::ShortStat stat;
};

class CheckpointGitShortstat : public testing::TestWithParam<ShortstatRow> {};

TEST_P(CheckpointGitShortstat, ReadsTheCounts) {
    EXPECT_EQ(CheckpointGit::parseShortstat(GetParam().output), GetParam().stat);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CheckpointGitShortstat,
    testing::Values(ShortstatRow{"AllThree", " 3 files changed, 10 insertions(+), 2 deletions(-)\n", {3, 10, 2}},
                    ShortstatRow{"Singular", " 1 file changed, 1 insertion(+)\n", {1, 1, 0}},
                    ShortstatRow{"DeletionsOnly", " 2 files changed, 5 deletions(-)\n", {2, 0, 5}},
                    ShortstatRow{"Empty", "", {0, 0, 0}},
                    ShortstatRow{"Overflow", " 99999999999999999999 files changed\n", {0, 0, 0}},
                    ShortstatRow{"NumbersInPaths", "a1 b22 files changed, x 7 insertions(+)", {22, 7, 0}},
                    ShortstatRow{"WordWithoutCount", " files changed, 4 deletions(-)", {0, 0, 4}}),
    [](const auto& row) { return test::rowName(row); });

// ---- top level

TEST(CheckpointGitToplevel, FindsTheWorkTreeOfADirectoryOnly) {
    test::GitRepoFixture repo;
    repo.write("sub/dir/a.txt", "a\n");
    test::TempDir outside;
    EXPECT_EQ(QCoro::waitFor(CheckpointGit::resolveToplevel((repo.path() / "sub/dir").string())), repo.pathString());
    EXPECT_EQ(QCoro::waitFor(CheckpointGit::resolveToplevel((repo.path() / "sub/dir/a.txt").string())), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(CheckpointGit::resolveToplevel((repo.path() / "missing").string())), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(CheckpointGit::resolveToplevel(outside.path().string())), std::nullopt);
}

// ---- restore

// A repository with a committed base, a target checkpoint of an edited tree, and then more
// edits: modified, deleted, changed in type and added files.
struct RestoreScene {
    test::GitRepoFixture repo;
    std::string target;

    RestoreScene() {
        repo.write(".gitignore", "gen/\n");
        repo.write("m.txt", "base\n");
        repo.write("d.txt", "to delete\n");
        repo.write("t.txt", "a file\n");
        repo.write("keep/k.txt", "kept\n");
        repo.commitAll("base");
        repo.write("m.txt", "target\n");
        repo.write("staged.txt", "added in target\n");
        repo.git({"add", "staged.txt"});
        target = gitTestCreated(repo, 0).sha;

        repo.write("m.txt", "later\n");
        fs::remove(repo.path() / "d.txt");
        fs::remove(repo.path() / "t.txt");
        fs::create_symlink("m.txt", repo.path() / "t.txt");
        repo.write("new/deep/n.txt", "added since\n");
        repo.write(".gitignore", "");              // so that gen/ is recorded by the safety checkpoint
        repo.write("gen/out.txt", "generated\n");  // and ignored again once .gitignore is back
    }

    std::string safety() { return gitTestCreated(repo, 1).sha; }
};

TEST(CheckpointGitRestore, RestoresFilesDeletesAddedOnesAndResetsTheIndex) {
    RestoreScene scene;
    const auto& repo = scene.repo;
    const std::string head = gitLine(repo, {"rev-parse", "HEAD"});
    const std::string safety = scene.safety();

    EXPECT_EQ(gitTestRestore(repo, scene.target, safety), std::nullopt);

    EXPECT_EQ(gitTestFile(repo, "m.txt"), "target\n");
    EXPECT_EQ(gitTestFile(repo, "d.txt"), "to delete\n");
    EXPECT_FALSE(fs::is_symlink(repo.path() / "t.txt"));
    EXPECT_EQ(gitTestFile(repo, "t.txt"), "a file\n");
    EXPECT_EQ(gitTestFile(repo, ".gitignore"), "gen/\n");
    EXPECT_FALSE(fs::exists(repo.path() / "new")); // the file and its emptied folders
    EXPECT_EQ(gitTestFile(repo, "gen/out.txt"), "generated\n"); // ignored under the target's rules
    EXPECT_EQ(gitTestFile(repo, "keep/k.txt"), "kept\n");
    EXPECT_EQ(gitTestFile(repo, "staged.txt"), "added in target\n");
    // HEAD stays; nothing is staged any more; the restored content shows against HEAD.
    EXPECT_EQ(gitLine(repo, {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M m.txt\n?? staged.txt\n");
    EXPECT_TRUE(gitTestProcessDirectoryEmpty());
}

TEST(CheckpointGitRestore, RestoresModesLinksAndNamesThatNeedNoQuoting) {
    test::GitRepoFixture repo;
    const std::string odd = "tab\there, line\nbreak \"quoted\" \\ \xc3\xa9.txt";
    repo.write("run.sh", "#!/bin/sh\n");
    repo.write("m.txt", "m\n");
    repo.commitAll("base");
    fs::permissions(repo.path() / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink("m.txt", repo.path() / "link");
    repo.write(odd, "odd\n");
    const std::string target = gitTestCreated(repo, 0).sha;

    fs::permissions(repo.path() / "run.sh", fs::perms::owner_exec, fs::perm_options::remove);
    fs::remove(repo.path() / "link");
    repo.write("link", "now a file\n");
    fs::remove(repo.path() / odd);
    EXPECT_EQ(gitTestRestore(repo, target, gitTestCreated(repo, 1).sha), std::nullopt);

    EXPECT_NE(fs::status(repo.path() / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    ASSERT_TRUE(fs::is_symlink(repo.path() / "link"));
    EXPECT_EQ(fs::read_symlink(repo.path() / "link"), "m.txt");
    EXPECT_EQ(gitTestFile(repo, odd), "odd\n");
}

TEST(CheckpointGitRestore, NothingToWriteRunsNeitherCheckoutNorIgnoreCheck) {
    RestoreScene scene;
    const auto& repo = scene.repo;
    repo.git({"add", "-A"});
    GitCommandTrace trace;
    EXPECT_EQ(gitTestRestore(repo, scene.target, scene.target), std::nullopt);
    EXPECT_TRUE(trace.commands({"checkout-index", "check-ignore", "read-tree"}).empty());
    // The one index update is the user's index set back to HEAD (the staged entries only).
    EXPECT_EQ(trace.commands({"update-index"}).size(), 1u);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
}

// With nothing staged the user's index already holds HEAD, which its cached tree shows: git
// neither compares nor rewrites it.
TEST(CheckpointGitRestore, IndexThatHoldsHeadIsLeftAlone) {
    RestoreScene scene;
    const auto& repo = scene.repo;
    repo.git({"rm", "-q", "--cached", "staged.txt"});
    repo.git({"write-tree"});
    const std::string safety = scene.safety();
    const auto indexBefore = test::readFile(repo.path() / ".git/index");

    GitCommandTrace trace;
    EXPECT_EQ(gitTestRestore(repo, scene.target, safety), std::nullopt);
    EXPECT_TRUE(trace.commands({"diff-index", "read-tree"}).empty());
    EXPECT_EQ(trace.commands({"update-index"}).size(), 1u); // the restore's own index
    EXPECT_EQ(test::readFile(repo.path() / ".git/index"), indexBefore);
    EXPECT_EQ(gitTestFile(repo, "m.txt"), "target\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M m.txt\n?? staged.txt\n");
}

struct MarkerRow {
    std::string name;
    std::string marker;
    bool directory;
    bool linkedWorktree;
};

class CheckpointGitOperationGuard : public testing::TestWithParam<MarkerRow> {};

TEST_P(CheckpointGitOperationGuard, RefusesWhileAnOperationIsInProgress) {
    const auto& row = GetParam();
    RestoreScene scene;
    const auto& repo = scene.repo;
    const std::string safety = scene.safety();
    test::TempDir linkedParent;
    fs::path worktree = repo.path();
    fs::path gitDir = repo.path() / ".git";
    if (row.linkedWorktree) {
        worktree = linkedParent.path() / "linked";
        repo.git({"worktree", "add", "-q", "--detach", worktree.string()});
        gitDir = repo.path() / ".git/worktrees/linked";
        // The main work tree's own marker does not count for the linked one, nor the reverse.
        fs::create_directory(repo.path() / ".git/rebase-apply");
    }
    if (row.directory)
        fs::create_directory(gitDir / row.marker);
    else
        std::ofstream(gitDir / row.marker) << "x\n";
    const std::string before = test::readFile(worktree / "m.txt");

    EXPECT_EQ(QCoro::waitFor(CheckpointGit::restoreFiles(worktree.string(), scene.target, safety)),
              "a merge, rebase, cherry-pick, revert, or bisect is in progress — finish or abort it first");
    EXPECT_EQ(test::readFile(worktree / "m.txt"), before);
}

INSTANTIATE_TEST_SUITE_P(Markers, CheckpointGitOperationGuard,
                         testing::Values(MarkerRow{"MergeHead", "MERGE_HEAD", false, false},
                                         MarkerRow{"CherryPickHead", "CHERRY_PICK_HEAD", false, false},
                                         MarkerRow{"RevertHead", "REVERT_HEAD", false, false},
                                         MarkerRow{"RebaseMerge", "rebase-merge", true, false},
                                         MarkerRow{"RebaseApply", "rebase-apply", true, false},
                                         MarkerRow{"BisectLog", "BISECT_LOG", false, false},
                                         MarkerRow{"LinkedWorktreeMergeHead", "MERGE_HEAD", false, true},
                                         MarkerRow{"LinkedWorktreeRebaseMerge", "rebase-merge", true, true}),
                         [](const auto& row) { return test::rowName(row); });

TEST(CheckpointGitRestore, LinkedWorktreeIgnoresTheMainWorktreesMarkers) {
    RestoreScene scene;
    const auto& repo = scene.repo;
    test::TempDir linkedParent;
    const fs::path worktree = linkedParent.path() / "linked";
    repo.git({"worktree", "add", "-q", "--detach", worktree.string()});
    fs::create_directory(repo.path() / ".git/rebase-merge");
    std::ofstream(worktree / "m.txt") << "linked edit\n";
    const auto safety = QCoro::waitFor(
        CheckpointGit::snapshot(worktree.string(), kGitTestKey, 5, CheckpointTrigger::beforeRewind, std::nullopt));
    ASSERT_TRUE(std::holds_alternative<CheckpointGit::Created>(safety));
    EXPECT_EQ(QCoro::waitFor(CheckpointGit::restoreFiles(worktree.string(), scene.target,
                                                         std::get<CheckpointGit::Created>(safety).sha)),
              std::nullopt);
    EXPECT_EQ(test::readFile(worktree / "m.txt"), "target\n");
}

TEST(CheckpointGitRestore, StoppedRebaseIsRefused) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "base\n", "base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.commitFile("a.txt", "topic\n", "topic");
    repo.git({"checkout", "-q", "main"});
    repo.commitFile("a.txt", "main\n", "main");
    repo.git({"checkout", "-q", "topic"});
    ASSERT_NE(repo.tryGit({"rebase", "main"}).status, 0);
    ASSERT_TRUE(fs::exists(repo.path() / ".git/rebase-merge"));
    const auto created = gitTestCreated(repo, 0);
    EXPECT_EQ(gitTestRestore(repo, created.sha, created.sha),
              "a merge, rebase, cherry-pick, revert, or bisect is in progress — finish or abort it first");
}

// The user's index (which holds a staged file) is locked by another git while the restore resets
// it: released after the first attempt failed, the one retry succeeds; held on, the restore
// reports a partial rewind.
class CheckpointGitIndexLock : public testing::TestWithParam<bool> {};

TEST_P(CheckpointGitIndexLock, RetriesOnceAfterAHeldLock) {
    const bool releasedAfterFirstAttempt = GetParam();
    RestoreScene scene;
    const auto& repo = scene.repo;
    const std::string safety = scene.safety();
    // The first index update fills the restore's own index; the second is the reset's first attempt.
    const std::vector<std::string> update{"-c", "core.fsmonitor=false", "update-index", "-z", "--index-info"};
    const fs::path lock = repo.path() / ".git/index.lock";
    std::ofstream(lock) << "";

    GitCommandTrace trace;
    std::atomic<bool> done = false;
    std::thread holder([&] {
        while (!done && releasedAfterFirstAttempt) {
            if (trace.exitAt(update, 1)) {
                fs::remove(lock);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto result = gitTestRestore(repo, scene.target, safety);
    done = true;
    holder.join();

    EXPECT_EQ(trace.commands({"update-index"}).size(), 3u); // the fill, then the reset twice
    EXPECT_EQ(gitTestFile(repo, "m.txt"), "target\n");
    if (releasedAfterFirstAttempt) {
        EXPECT_EQ(result, std::nullopt);
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rfind("PARTIAL|read-tree HEAD: ", 0), 0u) << *result;
        EXPECT_NE(result->find("index.lock"), std::string::npos);
        fs::remove(lock);
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, CheckpointGitIndexLock, testing::Values(true, false),
                         [](const auto& row) { return row.param ? std::string("Released") : std::string("Held"); });

TEST(CheckpointGitRestore, SparseCheckoutIsReappliedAfterTheReset) {
    for (const bool sparse : {false, true}) {
        RestoreScene scene;
        const auto& repo = scene.repo;
        if (sparse)
            repo.git({"sparse-checkout", "set", "--no-cone", "/*", "!/keep/"});
        const std::string safety = scene.safety();
        GitCommandTrace trace;
        EXPECT_EQ(gitTestRestore(repo, scene.target, safety), std::nullopt);
        EXPECT_EQ(trace.commands({"sparse-checkout"}).size(), sparse ? 1u : 0u);
        EXPECT_EQ(trace.commands({"config"}).size(), 1u);
        EXPECT_EQ(fs::exists(repo.path() / "keep/k.txt"), !sparse);
    }
}

// ---- deleting files added since the checkpoint

// ---- files rewritten in place

// What a restore leaves at each path under `root` (outside .git): type, permission bits, link
// count and contents, or a link's target with `outside` written as "<outside>".
std::map<std::string, std::string> describeFiles(const fs::path& root, const fs::path& outside) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (relative == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        const std::string bits = std::to_string(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) {
            std::string target = fs::read_symlink(it->path()).string();
            if (target.starts_with(outside.string()))
                target = "<outside>" + target.substr(outside.string().size());
            files[relative] = "link " + target;
        } else if (S_ISDIR(info.st_mode)) {
            files[relative] = "dir " + bits;
        } else {
            files[relative] = "file " + bits + " links " + std::to_string(info.st_nlink) + " " + test::readFile(it->path());
        }
    }
    return files;
}

// The plain way of writing the target's files: the changed paths checked out of the whole
// target tree by checkout-index.
void checkoutIndexRestore(const test::GitRepoFixture& repo, const std::string& target, const std::string& safety) {
    test::TempDir dir;
    test::ScopedEnv env("GIT_INDEX_FILE", (dir.path() / "plain.index").c_str());
    repo.git({"read-tree", target});
    const std::string paths = repo.git({"diff-tree", "-r", "-z", "--name-only", "--diff-filter=AMT", safety, target});
    std::vector<std::string> arguments{"checkout-index", "-f", "--"};
    for (std::size_t start = 0, end; (end = paths.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(paths.substr(start, end - start));
    repo.git(arguments);
}

using SceneStep = std::function<void(const test::GitRepoFixture&, const fs::path& outside)>;

struct InPlaceRow {
    std::string name;
    SceneStep target; // the tree the target checkpoint records
    SceneStep later;  // what the work tree becomes before the restore
    bool rewrittenInPlace; // rather than left to checkout-index
};

class CheckpointGitInPlaceRestore : public testing::TestWithParam<InPlaceRow> {
protected:
    struct Outcome {
        std::map<std::string, std::string> repo, outside;
        bool checkoutIndexRan = false;
    };

    static Outcome restore(bool plain) {
        const auto& row = GetParam();
        test::GitRepoFixture repo;
        test::TempDir outside;
        repo.write(".gitattributes", "*.crlf text eol=crlf\n*.bin binary\n");
        repo.write("f.txt", "base\n");
        repo.commitAll("base");
        row.target(repo, outside.path());
        const std::string target = gitTestCreated(repo, 0).sha;
        row.later(repo, outside.path());
        const std::string safety = gitTestCreated(repo, 1).sha;

        GitCommandTrace trace;
        if (plain)
            checkoutIndexRestore(repo, target, safety);
        else
            EXPECT_EQ(gitTestRestore(repo, target, safety), std::nullopt);
        return {describeFiles(repo.path(), outside.path()), describeFiles(outside.path(), outside.path()),
                !trace.commands({"checkout-index"}).empty()};
    }
};

TEST_P(CheckpointGitInPlaceRestore, LeavesWhatCheckoutIndexLeaves) {
    const Outcome plain = restore(true);
    const Outcome ours = restore(false);
    EXPECT_EQ(ours.repo, plain.repo);
    EXPECT_EQ(ours.outside, plain.outside);
    EXPECT_NE(ours.checkoutIndexRan, GetParam().rewrittenInPlace);
}

void setExecutable(const fs::path& file, bool executable) {
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    executable ? fs::perm_options::add : fs::perm_options::remove);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckpointGitInPlaceRestore,
    testing::Values(
        InPlaceRow{"RegularFileShrinks", [](const auto& repo, const auto&) { repo.write("f.txt", "target\n"); },
                   [](const auto& repo, const auto&) { repo.write("f.txt", "later, and longer than the target\n"); }, true},
        InPlaceRow{"RegularFileGrows",
                   [](const auto& repo, const auto&) { repo.write("d/f.txt", "the target, longer than what follows\n"); },
                   [](const auto& repo, const auto&) { repo.write("d/f.txt", "later\n"); }, true},
        InPlaceRow{"ExecutableKeepsItsBit",
                   [](const auto& repo, const auto&) { setExecutable(repo.write("run.sh", "#!/bin/sh\ntarget\n"), true); },
                   [](const auto& repo, const auto&) { repo.write("run.sh", "#!/bin/sh\nlater\n"); }, true},
        InPlaceRow{"ExecutableBitChange",
                   [](const auto& repo, const auto&) { setExecutable(repo.write("run.sh", "#!/bin/sh\ntarget\n"), true); },
                   [](const auto& repo, const auto&) {
                       setExecutable(repo.write("run.sh", "#!/bin/sh\nlater\n"), false);
                   }, false},
        InPlaceRow{"EndOfLineConversion", [](const auto& repo, const auto&) { repo.write("e.crlf", "one\ntwo\n"); },
                   [](const auto& repo, const auto&) { repo.write("e.crlf", "later\n"); }, false},
        InPlaceRow{"BinaryAttributeConvertsNothing", [](const auto& repo, const auto&) { repo.write("b.bin", "one\ntwo\n"); },
                   [](const auto& repo, const auto&) { repo.write("b.bin", "later\n"); }, true},
        InPlaceRow{"AutoCrlfConfigured",
                   [](const auto& repo, const auto&) {
                       repo.git({"config", "core.autocrlf", "true"});
                       repo.write("f.txt", "one\ntwo\n");
                   },
                   [](const auto& repo, const auto&) { repo.write("f.txt", "later\n"); }, false},
        InPlaceRow{"LinkToAFileOutside", [](const auto& repo, const auto&) { repo.write("f.txt", "target\n"); },
                   [](const auto& repo, const fs::path& outside) {
                       std::ofstream(outside / "victim.txt") << "outside\n";
                       fs::remove(repo.path() / "f.txt");
                       fs::create_symlink(outside / "victim.txt", repo.path() / "f.txt");
                   }, false},
        InPlaceRow{"FolderLinkedOutside", [](const auto& repo, const auto&) { repo.write("d/f.txt", "target\n"); },
                   [](const auto& repo, const fs::path& outside) {
                       std::ofstream(outside / "f.txt") << "outside\n";
                       fs::remove_all(repo.path() / "d");
                       fs::create_symlink(outside, repo.path() / "d");
                   }, false},
        InPlaceRow{"FileInPlaceOfAFolder", [](const auto& repo, const auto&) { repo.write("a/b.txt", "target\n"); },
                   [](const auto& repo, const auto&) {
                       fs::remove_all(repo.path() / "a");
                       repo.write("a", "a file now\n");
                   }, false},
        InPlaceRow{"FolderInPlaceOfAFile", [](const auto& repo, const auto&) { repo.write("a", "target\n"); },
                   [](const auto& repo, const auto&) {
                       fs::remove(repo.path() / "a");
                       repo.write("a/b.txt", "a folder now\n");
                   }, false},
        InPlaceRow{"HardLinkedFile", [](const auto& repo, const auto&) { repo.write("f.txt", "target\n"); },
                   [](const auto& repo, const fs::path& outside) {
                       repo.write("f.txt", "later\n");
                       fs::create_hard_link(repo.path() / "f.txt", outside / "link.txt");
                   }, false},
        InPlaceRow{"ReadOnlyFile", [](const auto& repo, const auto&) { repo.write("f.txt", "target\n"); },
                   [](const auto& repo, const auto&) {
                       ::chmod(repo.write("f.txt", "later\n").c_str(), 0444);
                   }, false}),
    [](const auto& row) { return test::rowName(row); });

// A program still reading the file keeps what it opened, as with checkout-index, which puts a
// new file in its place.
TEST(CheckpointGitInPlaceRestore, FileOpenElsewhereKeepsItsContents) {
    test::GitRepoFixture repo;
    repo.write("f.txt", "target\n");
    repo.write("g.txt", "target\n");
    repo.commitAll("base");
    const std::string target = gitTestCreated(repo, 0).sha;
    repo.write("f.txt", "later\n");
    repo.write("g.txt", "later\n");
    const std::string safety = gitTestCreated(repo, 1).sha;
    std::ifstream reader(repo.path() / "f.txt", std::ios::binary);

    EXPECT_EQ(gitTestRestore(repo, target, safety), std::nullopt);

    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "later\n");
    EXPECT_EQ(gitTestFile(repo, "f.txt"), "target\n");
    EXPECT_EQ(gitTestFile(repo, "g.txt"), "target\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

struct RemovalRow {
    std::string name;
    std::string candidate;
    bool removed;
};

class CheckpointPathRemoverTable : public testing::TestWithParam<RemovalRow> {};

TEST_P(CheckpointPathRemoverTable, DeletesOnlyFilesInsideTheTopLevel) {
    test::TempDir top;
    test::TempDir outside;
    top.write("a/b/c.txt", "c\n");
    top.write("a/sibling/s.txt", "s\n");
    top.write("b", "b\n");
    top.write("build/.GIT/config", "x\n");
    top.write("dir/inner.txt", "i\n");
    outside.write("victim.txt", "v\n");
    fs::create_symlink(outside.path(), top.path() / "escape");
    fs::create_symlink(outside.path() / "victim.txt", top.path() / "link.txt");

    const auto& row = GetParam();
    EXPECT_EQ(CheckpointPathRemover::remove(top.path(), row.candidate), row.removed);
    EXPECT_TRUE(fs::exists(outside.path() / "victim.txt"));
    EXPECT_TRUE(fs::exists(top.path()));
    if (row.candidate == "a/b/c.txt") {
        EXPECT_FALSE(fs::exists(top.path() / "a/b")); // emptied, so pruned
        EXPECT_TRUE(fs::exists(top.path() / "a"));    // still holds a sibling
    }
}

INSTANTIATE_TEST_SUITE_P(Candidates, CheckpointPathRemoverTable,
                         testing::Values(RemovalRow{"NestedFile", "a/b/c.txt", true},
                                         RemovalRow{"LinkItselfNotItsTarget", "link.txt", true},
                                         RemovalRow{"DotGitInAnyCase", "build/.GIT/config", false},
                                         RemovalRow{"ParentComponent", "a/../b", false},
                                         RemovalRow{"Absolute", "/b", false},
                                         RemovalRow{"Empty", "", false},
                                         RemovalRow{"ThroughLinkOutside", "escape/victim.txt", false},
                                         RemovalRow{"Directory", "dir", false},
                                         RemovalRow{"Missing", "not/there.txt", false}),
                         [](const auto& row) { return test::rowName(row); });

TEST(CheckpointPathRemover, PrunesUpToButNotIncludingTheTopLevel) {
    test::TempDir top;
    top.write("only/one/file.txt", "f\n");
    EXPECT_TRUE(CheckpointPathRemover::remove(top.path(), "only/one/file.txt"));
    EXPECT_FALSE(fs::exists(top.path() / "only"));
    EXPECT_TRUE(fs::exists(top.path()));
}

// ---- the temporary index folder

TEST(CheckpointTempDirectory, UsesTheRuntimeDirectoryOnlyWhenItIsTheUsersOwnAndPrivate) {
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    {
        test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(CheckpointTempDirectory::processDirectory(),
                  runtime.path() / "kelvra-checkpoints" / std::to_string(::getpid()));
        const auto prepared = CheckpointTempDirectory::prepare();
        ASSERT_TRUE(prepared.directory) << prepared.error;
        struct stat info {};
        ASSERT_EQ(::lstat(prepared.directory->c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    const fs::path fallback = DataPaths::configDirectory() / "tmp" / "kelvra-checkpoints";
    ::chmod(runtime.path().c_str(), 0755);
    {
        test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(CheckpointTempDirectory::parentDirectory(), fallback);
    }
    {
        test::ScopedEnv env("XDG_RUNTIME_DIR", "/tmp"); // shared with every user
        EXPECT_EQ(CheckpointTempDirectory::parentDirectory(), fallback);
    }
    {
        test::ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(CheckpointTempDirectory::parentDirectory(), fallback);
        ASSERT_TRUE(CheckpointTempDirectory::prepare().directory);
        struct stat info {};
        ASSERT_EQ(::lstat(fallback.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

struct HijackRow {
    std::string name;
    bool link; // else a folder of another user
};

class CheckpointTempDirectoryHijack : public testing::TestWithParam<HijackRow> {};

TEST_P(CheckpointTempDirectoryHijack, RefusesWhatIsNotTheUsersOwnFolder) {
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    test::TempDir elsewhere;
    const fs::path level = runtime.path() / "kelvra-checkpoints";
    if (GetParam().link) {
        fs::create_symlink(elsewhere.path(), level);
    } else {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can hand a folder to another user";
        fs::create_directory(level);
        ASSERT_EQ(::chown(level.c_str(), 65534, 65534), 0);
    }
    test::GitRepoFixture repo;
    const std::string head = repo.commitFile("a.txt", "one\n", "base");
    repo.write("a.txt", "two\n");

    const auto outcome = gitTestSnapshot(repo, 0);
    const auto* failed = std::get_if<CheckpointGit::Failed>(&outcome);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->stage, "temporary index");
    const auto restored = gitTestRestore(repo, head, head);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->rfind("temporary index: ", 0), 0u) << *restored;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(gitTestFile(repo, "a.txt"), "two\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, CheckpointTempDirectoryHijack,
                         testing::Values(HijackRow{"Link", true}, HijackRow{"ForeignOwner", false}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
