#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <QCoro/QCoroTask>

#include "CheckpointTestSupport.h"
#include "Checkpoints/CheckpointEngine.h"
#include "Checkpoints/CheckpointGit.h"
#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointTempDirectory.h"
#include "Workspaces/RowName.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using checkpoints_test::EngineScene;
using test::GitCommandTrace;
using checkpoints_test::gitLine;

CheckpointEngine::RestoreOutcome rewindTestRun(EngineScene& scene, const AgentCheckpoint& target,
                                               std::int64_t retention = 100) {
    return QCoro::waitFor(scene.engine->rewind(target, scene.key, retention));
}

AgentCheckpoint rewindTestEntry(EngineScene& scene, std::int64_t seq) {
    for (const auto& entry : scene.engine->entries(scene.key))
        if (entry.seq == seq)
            return entry;
    ADD_FAILURE() << "no checkpoint " << seq;
    return {};
}

std::string rewindTestContent(const EngineScene& scene) { return test::readFile(scene.repo.path() / "a.txt"); }

TEST(CheckpointEngineRewind, RestoresTakesAnUndoPointAndCanBeUndone) {
    EngineScene scene;
    scene.recordEdits(2); // "edit 1" at 0, "edit 2" at 1
    scene.repo.write("a.txt", "work in progress\n");
    const auto target = rewindTestEntry(scene, 0);
    const auto generation = scene.engine->generation();

    const auto outcome = rewindTestRun(scene, target);
    EXPECT_EQ(outcome.error, std::nullopt);
    ASSERT_TRUE(outcome.undoTarget);
    EXPECT_EQ(outcome.undoTarget->trigger, CheckpointTrigger::beforeRewind);
    EXPECT_EQ(outcome.undoTarget->seq, 2);
    EXPECT_EQ(outcome.undoTarget->paneID, target.paneID);
    EXPECT_EQ(outcome.undoTarget->agent, "");
    EXPECT_EQ(rewindTestContent(scene), "edit 1\n");
    EXPECT_EQ(scene.engine->generation(), generation + 2); // the safety checkpoint, the restore
    EXPECT_TRUE(scene.engine->restoringRepoKeys().empty());

    // Undoing is a rewind to the undo point, with an undo point of its own.
    const auto undo = rewindTestRun(scene, *outcome.undoTarget);
    EXPECT_EQ(undo.error, std::nullopt);
    EXPECT_EQ(rewindTestContent(scene), "work in progress\n");
    ASSERT_TRUE(undo.undoTarget);
    EXPECT_EQ(undo.undoTarget->seq, 3);
    EXPECT_EQ(undo.undoTarget->trigger, CheckpointTrigger::beforeRewind);
}

TEST(CheckpointEngineRewind, UnchangedTreeUsesTheNewestCheckpointAsUndoPoint) {
    EngineScene scene;
    scene.recordEdits(2);
    const auto newest = rewindTestEntry(scene, 1);
    const auto outcome = rewindTestRun(scene, rewindTestEntry(scene, 0));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.undoTarget, newest);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{0, 1}));
}

TEST(CheckpointEngineRewind, TargetIsNeverEvictedByItsSafetyCheckpoint) {
    EngineScene scene;
    scene.recordEdits(6, 2);
    ASSERT_EQ(scene.seqs(), (std::vector<std::int64_t>{4, 5}));
    scene.repo.write("a.txt", "unsaved\n");
    EXPECT_EQ(rewindTestRun(scene, rewindTestEntry(scene, 4), 2).error, std::nullopt);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{4, 5, 6}));
    EXPECT_EQ(scene.refSeqs(), (std::vector<std::int64_t>{4, 5, 6}));
    scene.recordEdits(1, 2);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{6, 7}));
}

TEST(CheckpointEngineRewind, MissingCommitEvictsTheEntryAndTouchesNothing) {
    EngineScene scene;
    scene.recordEdits(1);
    auto index = scene.storedIndex();
    index.entries.back().sha = std::string(40, 'e');
    ASSERT_TRUE(CheckpointIndexFile::save(scene.store.path(), scene.key, index));
    scene.relaunch();
    scene.repo.write("a.txt", "current\n");
    const auto target = rewindTestEntry(scene, 0);
    const auto generation = scene.engine->generation();

    const auto outcome = rewindTestRun(scene, target);
    EXPECT_EQ(outcome, (CheckpointEngine::RestoreOutcome{
                           "that checkpoint no longer exists (" + CheckpointGit::refName(scene.key, 0) + ")",
                           std::nullopt}));
    EXPECT_TRUE(scene.engine->entries(scene.key).empty());
    EXPECT_EQ(scene.engine->generation(), generation + 1);
    EXPECT_EQ(rewindTestContent(scene), "current\n");
    EXPECT_EQ(scene.refSeqs(), std::vector<std::int64_t>{0}); // its ref is left alone
}

TEST(CheckpointEngineRewind, FailedSafetyCheckpointAbortsTheRewind) {
    EngineScene scene;
    scene.recordEdits(1);
    fs::remove(scene.repo.path() / "a.txt");
    const auto outcome = rewindTestRun(scene, rewindTestEntry(scene, 0));
    EXPECT_EQ(outcome, (CheckpointEngine::RestoreOutcome{"could not take a safety checkpoint, rewind aborted",
                                                         std::nullopt}));
    EXPECT_FALSE(fs::exists(scene.repo.path() / "a.txt"));
    EXPECT_EQ(scene.engine->lastFailure().at(scene.key).rfind("write-tree: ", 0), 0u);
}

TEST(CheckpointEngineRewind, UnknownRepositoryIsRefusedAtOnce) {
    EngineScene scene;
    const auto outcome = QCoro::waitFor(scene.engine->rewind(AgentCheckpoint{}, "nowhere-000000000000", 100));
    EXPECT_EQ(outcome, (CheckpointEngine::RestoreOutcome{"Repository location unknown", std::nullopt}));
    EXPECT_EQ(QCoro::waitFor(scene.engine->purgeRepository("nowhere-000000000000")), "Repository location unknown");
    EXPECT_TRUE(scene.engine->restoringRepoKeys().empty());
}

TEST(CheckpointEngineRewind, WaitsBehindARunningSnapshotAndShowsAsRestoringMeanwhile) {
    EngineScene scene;
    scene.recordEdits(1);
    const auto target = rewindTestEntry(scene, 0);
    scene.edit();
    GitCommandTrace trace;
    const auto recording = scene.engine->record(CheckpointTrigger::afterTurn, scene.pane, scene.repo.pathString(),
                                                std::nullopt, std::nullopt, 100);
    const std::vector<std::string> head{"rev-parse", "--git-path", "index", "HEAD^{commit}", "HEAD^{tree}", "--"};
    ASSERT_TRUE(test::waitUntil([&] { return trace.startAt(head).has_value(); })); // the snapshot is on the chain

    std::optional<CheckpointEngine::RestoreOutcome> outcome;
    auto rewinding = [](CheckpointEngine* engine, AgentCheckpoint checkpoint, std::string key,
                        std::optional<CheckpointEngine::RestoreOutcome>* into) -> QCoro::Task<> {
        *into = co_await engine->rewind(checkpoint, key, 100);
    }(scene.engine.get(), target, scene.key, &outcome);
    EXPECT_EQ(scene.engine->restoringRepoKeys(), std::set<std::string>{scene.key});
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value() && recording.isFinished(); }));
    EXPECT_TRUE(scene.engine->restoringRepoKeys().empty());
    EXPECT_EQ(outcome->error, std::nullopt);
    EXPECT_EQ(outcome->undoTarget->seq, 1); // the recording came first and is the undo point

    const auto updates = trace.commands({"update-ref"});
    ASSERT_FALSE(updates.empty());
    const auto recorded = trace.exitAt(updates[0]);
    const auto verify = trace.startAt({"rev-parse", "--verify", "--quiet", "--end-of-options", target.sha + "^{commit}"});
    ASSERT_TRUE(recorded && verify);
    EXPECT_LT(*recorded, *verify);
}

// ---- purge

TEST(CheckpointEnginePurge, DeletesRefsIndexFileAndFailureText) {
    for (const bool withRefs : {true, false}) {
        EngineScene scene;
        scene.recordEdits(3);
        if (!withRefs)
            for (std::int64_t seq = 0; seq < 3; ++seq)
                scene.repo.git({"update-ref", "-d", CheckpointGit::refName(scene.key, seq)});
        fs::remove(scene.repo.path() / "a.txt");
        scene.record(); // leaves a failure text
        ASSERT_TRUE(scene.engine->lastFailure().count(scene.key));
        const auto generation = scene.engine->generation();

        EXPECT_EQ(QCoro::waitFor(scene.engine->purgeRepository(scene.key)), std::nullopt);
        EXPECT_TRUE(scene.refSeqs().empty());
        EXPECT_FALSE(fs::exists(scene.indexFile()));
        EXPECT_TRUE(scene.engine->entries(scene.key).empty());
        EXPECT_TRUE(scene.engine->lastFailure().empty());
        EXPECT_EQ(scene.engine->generation(), generation + 1);

        // The next recording starts over at 0 without listing the refs again.
        scene.repo.write("a.txt", "again\n");
        GitCommandTrace trace;
        scene.record();
        EXPECT_EQ(scene.seqs(), std::vector<std::int64_t>{0});
        EXPECT_TRUE(trace.commands({"for-each-ref"}).empty());
    }
}

TEST(CheckpointEnginePurge, FailingRefDeletionKeepsEverything) {
    EngineScene scene;
    scene.recordEdits(2);
    const auto lockFile = scene.repo.path() / ".git" / (CheckpointGit::refName(scene.key, 1) + ".lock");
    std::ofstream(lockFile) << "";
    const std::string indexBefore = test::readFile(scene.indexFile());

    const auto error = QCoro::waitFor(scene.engine->purgeRepository(scene.key));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("update-ref: ", 0), 0u) << *error;
    EXPECT_NE(error->find("lock"), std::string::npos) << *error;
    EXPECT_EQ(test::readFile(scene.indexFile()), indexBefore);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(scene.refSeqs(), (std::vector<std::int64_t>{0, 1}));
}

// ---- start-up sweep

void sweepTestAge(const fs::path& path, const std::string& age) {
    const auto result = test::runProgram({"/usr/bin/touch", "-h", "-d", age, path.string()}, path.parent_path());
    ASSERT_EQ(result.status, 0) << path;
}

TEST(CheckpointEngineSweep, RemovesStaleLeftoversOnly) {
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    EngineScene scene;
    ASSERT_TRUE(CheckpointTempDirectory::prepare().directory);
    const fs::path parent = CheckpointTempDirectory::parentDirectory();
    const fs::path own = CheckpointTempDirectory::processDirectory();
    test::TempDir elsewhere;
    elsewhere.write("precious.txt", "keep\n");

    const auto temp = [&](const std::string& name, const std::string& age) {
        const fs::path dir = parent / name;
        fs::create_directories(dir);
        std::ofstream(dir / "A.index") << "x";
        sweepTestAge(dir, age);
        return dir;
    };
    const fs::path stale = temp("1001", "2 hours ago");
    const fs::path recent = temp("1002", "59 minutes ago");
    sweepTestAge(own, "3 hours ago");
    fs::create_symlink(elsewhere.path(), parent / "1003");
    sweepTestAge(parent / "1003", "2 hours ago");
    const bool asRoot = ::geteuid() == 0;
    const fs::path foreign = parent / "1004";
    if (asRoot) {
        temp("1004", "2 hours ago");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        sweepTestAge(foreign, "2 hours ago");
    }

    test::TempDir goneRepo;
    const auto storeIndex = [&](const std::string& key, const std::string& repoPath, const std::string& age) {
        ASSERT_TRUE(CheckpointIndexFile::save(scene.store.path(), key, CheckpointRepoIndex::fresh(repoPath)));
        sweepTestAge(CheckpointIndexFile::path(scene.store.path(), key), age);
    };
    storeIndex("gone-000000000001", (goneRepo.path() / "deleted").string(), "31 days ago");
    storeIndex("gone-000000000002", (goneRepo.path() / "deleted").string(), "29 days ago");
    storeIndex("here-000000000003", scene.toplevel, "400 days ago");
    const fs::path undecodable = scene.store.path() / "junk-000000000004.json";
    std::ofstream(undecodable) << "not json";
    sweepTestAge(undecodable, "31 days ago");

    checkpoints_test::engineTestWait(scene.engine->startupSweep());

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(fs::exists(fs::symlink_status(parent / "1003")));
    EXPECT_EQ(test::readFile(elsewhere.path() / "precious.txt"), "keep\n");
    if (asRoot) {
        EXPECT_TRUE(fs::exists(foreign / "A.index"));
    }
    EXPECT_FALSE(fs::exists(CheckpointIndexFile::path(scene.store.path(), "gone-000000000001")));
    EXPECT_TRUE(fs::exists(CheckpointIndexFile::path(scene.store.path(), "gone-000000000002")));
    EXPECT_TRUE(fs::exists(CheckpointIndexFile::path(scene.store.path(), "here-000000000003")));
    EXPECT_TRUE(fs::exists(undecodable));
}

TEST(CheckpointEngineSweep, LeavesALinkInPlaceOfTheTemporaryFolderAlone) {
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    test::TempDir elsewhere;
    const fs::path victim = elsewhere.path() / "1001";
    fs::create_directories(victim);
    sweepTestAge(victim, "2 hours ago");
    fs::create_symlink(elsewhere.path(), CheckpointTempDirectory::parentDirectory());
    EngineScene scene;
    checkpoints_test::engineTestWait(scene.engine->startupSweep());
    EXPECT_TRUE(fs::exists(victim));
}

} // namespace
} // namespace kelvra
