#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include "CheckpointTestSupport.h"
#include "Checkpoints/CheckpointEngine.h"
#include "Checkpoints/CheckpointGit.h"
#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointRepoKey.h"
#include "Workspaces/RowName.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::GitCommandTrace;
using checkpoints_test::gitLine;

using checkpoints_test::EngineScene;
using checkpoints_test::engineTestWait;

// ---- recording and retention

TEST(CheckpointEngineRecording, RecordsEntriesWithExcerptAgentAndCounts) {
    EngineScene scene;
    scene.edit();
    scene.record(100, CheckpointTrigger::beforePrompt, std::string("  fix it\r\nnow  "));
    const auto entries = scene.engine->entries(scene.key);
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries[0];
    EXPECT_EQ(entry.seq, 0);
    EXPECT_EQ(entry.agent, "claude");
    EXPECT_EQ(entry.paneID, scene.pane);
    EXPECT_EQ(entry.trigger, CheckpointTrigger::beforePrompt);
    EXPECT_EQ(entry.promptExcerpt, "fix it  now");
    EXPECT_EQ((std::vector<std::int64_t>{entry.filesChanged, entry.additions, entry.deletions}),
              (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_EQ(gitLine(scene.repo, {"rev-parse", CheckpointGit::refName(scene.key, 0)}), entry.sha);
    EXPECT_EQ(scene.storedIndex().entries.back().sha, entry.sha);
    EXPECT_EQ(scene.storedIndex().nextSeq, 1);
    EXPECT_EQ(scene.storedIndex().repoPath, scene.toplevel);
    EXPECT_EQ(scene.engine->paneRepoKey().at(scene.pane), (CheckpointEngine::PaneRepo{scene.key, scene.toplevel}));
}

TEST(CheckpointEngineRecording, PromptExcerptIsOneTrimmedLineOfTwoHundredCharacters) {
    EXPECT_EQ(CheckpointEngine::promptExcerpt(std::nullopt), "");
    EXPECT_EQ(CheckpointEngine::promptExcerpt(std::string(" \tone\r\ntwo\t ")), "one  two");
    EXPECT_EQ(CheckpointEngine::promptExcerpt(std::string(150, 'a') + std::string(60, 'b')),
              std::string(150, 'a') + std::string(50, 'b'));
}

TEST(CheckpointEngineRecording, RetentionDeletesTheOldestRefsInOneCommand) {
    EngineScene scene;
    scene.recordEdits(3, 3);
    GitCommandTrace trace;
    scene.recordEdits(1, 3);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(scene.refSeqs(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(scene.storedIndex().nextSeq, 4);
    const auto updates = trace.commands({"update-ref"});
    ASSERT_EQ(updates.size(), 2u); // the new ref, then the one deletion
    EXPECT_EQ(updates[1], (std::vector<std::string>{"update-ref", "--stdin"}));
    EXPECT_TRUE(trace.exitedBeforeStart(updates[0], updates[1]));
}

class CheckpointEngineRetentionFloor : public testing::TestWithParam<std::int64_t> {};

TEST_P(CheckpointEngineRetentionFloor, KeepsTheNewestOnly) {
    EngineScene scene;
    scene.recordEdits(3, GetParam());
    EXPECT_EQ(scene.seqs(), std::vector<std::int64_t>{2});
    EXPECT_EQ(scene.refSeqs(), std::vector<std::int64_t>{2});
}

INSTANTIATE_TEST_SUITE_P(Limits, CheckpointEngineRetentionFloor, testing::Values(0, -4),
                         [](const auto& row) { return row.param == 0 ? std::string("Zero") : std::string("Negative"); });

TEST(CheckpointEngineRecording, QuickRecordingsRunOneAfterTheOther) {
    EngineScene scene;
    scene.edit();
    GitCommandTrace trace;
    const auto first = scene.engine->record(CheckpointTrigger::beforePrompt, scene.pane, scene.toplevel, std::nullopt,
                                            std::string("go"), 100);
    const auto second =
        scene.engine->record(CheckpointTrigger::afterTurn, scene.pane, scene.toplevel, std::nullopt, std::nullopt, 100);
    engineTestWait(first);
    const auto generation = scene.engine->generation();
    engineTestWait(second);
    EXPECT_EQ(scene.engine->generation(), generation); // the second found nothing new
    EXPECT_EQ(scene.seqs(), std::vector<std::int64_t>{0});
    const auto updates = trace.commands({"update-ref"});
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(trace.commands({"commit-tree"}).size(), 1u);
    // The second snapshot began only after the first one had written its ref.
    const std::vector<std::string> head{"rev-parse", "--git-path", "index", "HEAD^{commit}", "HEAD^{tree}", "--"};
    const auto firstRef = trace.exitAt(updates[0]);
    const auto secondHead = trace.startAt(head, 1);
    ASSERT_TRUE(firstRef && secondHead);
    EXPECT_LT(*firstRef, *secondHead);
}

// Lookups of the top level end in any order; the chain still takes recordings as they were asked
// for. The second of each pair finds the tree unchanged and leaves the first entry as it was.
TEST(CheckpointEngineRecording, RecordingsLandInTheOrderAskedAndAnUnchangedTreeKeepsTheEntry) {
    EngineScene scene;
    for (int round = 0; round < 8; ++round) {
        scene.edit();
        const std::string prompt = "round " + std::to_string(round);
        const auto first = scene.engine->record(CheckpointTrigger::beforePrompt, scene.pane, scene.toplevel,
                                                CLIAgent(CLIAgent::claude), prompt, 100);
        const auto second = scene.engine->record(CheckpointTrigger::afterTurn, scene.pane, scene.toplevel,
                                                 CLIAgent(CLIAgent::claude), std::nullopt, 100);
        engineTestWait(first);
        engineTestWait(second);
        const auto entries = scene.engine->entries(scene.key);
        ASSERT_EQ(entries.size(), std::size_t(round + 1));
        const AgentCheckpoint& newest = entries.front();
        EXPECT_EQ(newest.trigger, CheckpointTrigger::beforePrompt) << prompt;
        EXPECT_EQ(newest.promptExcerpt, prompt);
        EXPECT_EQ(newest.agent, "claude");
        EXPECT_EQ(newest.sha, gitLine(scene.repo, {"rev-parse", CheckpointGit::refName(scene.key, newest.seq)}));
        const AgentCheckpoint stored = scene.storedIndex().entries.back();
        EXPECT_EQ(std::tie(stored.id, stored.sha, stored.promptExcerpt), std::tie(newest.id, newest.sha, newest.promptExcerpt));
    }
}


// ---- failures

struct FailureTextRow {
    std::string name;
    std::string stage;
    std::string standardError;
    std::string text;
};

class CheckpointEngineFailureText : public testing::TestWithParam<FailureTextRow> {};

TEST_P(CheckpointEngineFailureText, StageAndFirstLine) {
    EXPECT_EQ(CheckpointEngine::failureText(GetParam().stage, GetParam().standardError), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, CheckpointEngineFailureText,
                         testing::Values(FailureTextRow{"TwoLines", "add", "error: one\nfatal: two", "add: error: one"},
                                         FailureTextRow{"LeadingEmptyLine", "add", "\nsecond", "add: second"},
                                         FailureTextRow{"Empty", "add", "", "add failed"}),
                         [](const auto& row) { return test::rowName(row); });

std::vector<std::string> engineTestLog;

void engineTestCollect(QtMsgType, const QMessageLogContext&, const QString& message) {
    engineTestLog.push_back(message.toStdString());
}

TEST(CheckpointEngineFailures, LoggedOncePerRepositoryAndClearedBySuccess) {
    EngineScene scene;
    engineTestLog.clear();
    const auto previous = qInstallMessageHandler(engineTestCollect);
    fs::remove(scene.repo.path() / "a.txt"); // every file gone: refused
    scene.record();
    const auto afterFirst = scene.engine->generation();
    scene.record();
    qInstallMessageHandler(previous);

    EXPECT_EQ(scene.engine->generation(), afterFirst + 1); // every failure tells the views
    EXPECT_EQ(scene.engine->lastFailure().at(scene.key),
              "write-tree: empty tree for a repository with commits — refusing to record");
    ASSERT_EQ(engineTestLog.size(), 1u);
    EXPECT_EQ(engineTestLog[0], "CheckpointEngine: write-tree failed in " + scene.toplevel +
                                    ": empty tree for a repository with commits — refusing to record");
    EXPECT_TRUE(scene.seqs().empty());

    scene.edit();
    scene.record();
    EXPECT_TRUE(scene.engine->lastFailure().empty());
    EXPECT_EQ(scene.seqs(), std::vector<std::int64_t>{0});
}

// ---- reconciliation with the refs

struct ReconcileRow {
    std::string name;
    std::int64_t nextSeq;
    std::vector<std::int64_t> seqsAfter;  // entries once reconciled and one more recorded
    std::vector<std::int64_t> refsAfter;
};

class CheckpointEngineReconcile : public testing::TestWithParam<ReconcileRow> {};

// The index lists 1, 2 and 3; the repository has refs 2, 3 and 9. Entry 1 has lost its ref and
// goes. Ref 9 is adopted when it is at or past nextSeq (recorded after the last save) and
// deleted when below it (forgotten on purpose).
TEST_P(CheckpointEngineReconcile, RefsDecideWhichCheckpointsExist) {
    const auto& row = GetParam();
    EngineScene scene;
    scene.recordEdits(4);
    auto index = scene.storedIndex();
    index.entries.erase(index.entries.begin()); // 1, 2, 3
    index.nextSeq = row.nextSeq;
    ASSERT_TRUE(CheckpointIndexFile::save(scene.store.path(), scene.key, index));
    scene.repo.git({"update-ref", "-d", CheckpointGit::refName(scene.key, 0)});
    scene.repo.git({"update-ref", "-d", CheckpointGit::refName(scene.key, 1)});
    scene.repo.git({"update-ref", CheckpointGit::refName(scene.key, 9), CheckpointGit::refName(scene.key, 3)});

    scene.relaunch();
    scene.edit();
    scene.record();
    EXPECT_EQ(scene.seqs(), row.seqsAfter);
    EXPECT_EQ(scene.refSeqs(), row.refsAfter);
}

INSTANTIATE_TEST_SUITE_P(Indexes, CheckpointEngineReconcile,
                         testing::Values(ReconcileRow{"RefPastNextSeqAdopted", 4, {2, 3, 9, 10}, {2, 3, 9, 10}},
                                         ReconcileRow{"RefBelowNextSeqDeleted", 10, {2, 3, 10}, {2, 3, 10}}),
                         [](const auto& row) { return test::rowName(row); });

TEST(CheckpointEngineReconcile, AdoptedRefKeepsTriggerAndTimeOfItsMessage) {
    EngineScene scene;
    scene.edit();
    scene.record(100, CheckpointTrigger::beforePrompt, std::string("prompt"));
    const auto original = scene.engine->entries(scene.key).at(0);
    fs::remove(scene.indexFile());
    scene.relaunch();
    scene.edit();
    scene.record();
    const auto entries = scene.engine->entries(scene.key);
    ASSERT_EQ(entries.size(), 2u);
    const auto& adopted = entries[1];
    EXPECT_EQ(adopted.seq, 0);
    EXPECT_EQ(adopted.sha, original.sha);
    EXPECT_EQ(adopted.treeSha, original.treeSha);
    EXPECT_EQ(adopted.trigger, CheckpointTrigger::beforePrompt);
    // The time written into the commit message, which can lie a second past the entry's own
    // when the snapshot ran across a second boundary.
    const std::string message = gitLine(scene.repo, {"log", "-1", "--format=%s", original.sha});
    EXPECT_EQ(message, "kelvra checkpoint (beforePrompt) " + IsoDate::format(adopted.timestamp));
    EXPECT_TRUE(adopted.paneID.isNull());
    EXPECT_EQ(adopted.agent, "");
    EXPECT_EQ(adopted.promptExcerpt, "");
    EXPECT_EQ((std::vector<std::int64_t>{adopted.filesChanged, adopted.additions, adopted.deletions}),
              (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(entries[0].seq, 1);
}

// Losing the index file never loses checkpoints: refs stay and come back as entries; an
// unusable file is set aside, not overwritten.
struct LostIndexRow {
    std::string name;
    std::function<void(const fs::path&)> damage;
    bool setAside;
};

class CheckpointEngineLostIndex : public testing::TestWithParam<LostIndexRow> {};

TEST_P(CheckpointEngineLostIndex, KeepsEveryRefAndBringsTheCheckpointsBack) {
    EngineScene scene;
    scene.recordEdits(3);
    GetParam().damage(scene.indexFile());
    const std::string damaged = fs::exists(scene.indexFile()) ? test::readFile(scene.indexFile()) : "";

    scene.relaunch();
    scene.edit();
    scene.record();
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(scene.refSeqs(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(scene.storedIndex().nextSeq, 4);
    std::vector<fs::path> setAside;
    for (const auto& item : fs::directory_iterator(scene.store.path()))
        if (item.path().filename().string().find(".unreadable-") != std::string::npos)
            setAside.push_back(item.path());
    ASSERT_EQ(setAside.size(), GetParam().setAside ? 1u : 0u);
    if (GetParam().setAside) {
        EXPECT_EQ(test::readFile(setAside[0]), damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, CheckpointEngineLostIndex,
    testing::Values(LostIndexRow{"Deleted", [](const fs::path& file) { fs::remove(file); }, false},
                    LostIndexRow{"Corrupted", [](const fs::path& file) { std::ofstream(file) << "{\"entries\" : ["; },
                                 true},
                    LostIndexRow{"OverOneMebibyte",
                                 [](const fs::path& file) {
                                     std::ofstream(file, std::ios::app) << std::string(CheckpointIndexFile::kMaxBytes, ' ');
                                 },
                                 true},
                    LostIndexRow{"BadTrigger",
                                 [](const fs::path& file) {
                                     std::string text = test::readFile(file);
                                     text.replace(text.find("afterTurn"), 9, "sometimes");
                                     std::ofstream(file, std::ios::trunc) << text;
                                 },
                                 true}),
    [](const auto& row) { return test::rowName(row); });

TEST(CheckpointEngineReconcile, RefAtNextSeqIsNeverOverwrittenAndIsAdoptedNext) {
    EngineScene scene;
    scene.recordEdits(2);
    const std::string foreign = gitLine(scene.repo, {"rev-parse", "HEAD"});
    scene.repo.git({"update-ref", CheckpointGit::refName(scene.key, 2), foreign});
    scene.edit();
    scene.record();
    EXPECT_EQ(scene.engine->lastFailure().at(scene.key).rfind("update-ref: ", 0), 0u);
    EXPECT_EQ(gitLine(scene.repo, {"rev-parse", CheckpointGit::refName(scene.key, 2)}), foreign);
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{0, 1}));

    scene.record();
    EXPECT_EQ(scene.seqs(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(gitLine(scene.repo, {"rev-parse", CheckpointGit::refName(scene.key, 2)}), foreign);
    EXPECT_TRUE(scene.engine->lastFailure().empty());
}

// ---- panes and reading for display

TEST(CheckpointEnginePanes, OnlyTheLatestNoteOfAPaneIsApplied) {
    EngineScene scene;
    test::TempDir outside;
    const auto first = scene.engine->notePane(scene.pane, scene.repo.pathString());
    const auto second = scene.engine->notePane(scene.pane, outside.path().string());
    checkpoints_test::engineTestWait(first);
    checkpoints_test::engineTestWait(second);
    EXPECT_FALSE(scene.engine->paneRepoKey().count(scene.pane));

    const auto third = scene.engine->notePane(scene.pane, outside.path().string());
    const auto fourth = scene.engine->notePane(scene.pane, (scene.repo.path() / ".git").string() + "/..");
    checkpoints_test::engineTestWait(third);
    checkpoints_test::engineTestWait(fourth);
    ASSERT_TRUE(scene.engine->paneRepoKey().count(scene.pane));
    EXPECT_EQ(scene.engine->paneRepoKey().at(scene.pane).key, scene.key);
    EXPECT_EQ(scene.engine->toplevel(scene.key), scene.toplevel);
}

TEST(CheckpointEngineDisplay, ReadsAMissingIndexOnceUntilTheEngineWritesIt) {
    EngineScene scene;
    EXPECT_TRUE(scene.engine->entries(scene.key).empty());
    // A file that appears behind the engine's back is not read again for display...
    auto index = CheckpointRepoIndex::fresh(scene.toplevel);
    index.nextSeq = 5;
    ASSERT_TRUE(CheckpointIndexFile::save(scene.store.path(), scene.key, index));
    EXPECT_TRUE(scene.engine->entries(scene.key).empty());
    // ...until the engine itself writes it (recording reads the file: it numbers from there).
    scene.edit();
    scene.record();
    EXPECT_EQ(scene.seqs(), std::vector<std::int64_t>{5});
}

// ---- generation

struct GenerationRow {
    std::string name;
    std::function<void(EngineScene&)> before;
    std::function<void(EngineScene&)> action;
    std::uint64_t raisedBy;
};

class CheckpointEngineGeneration : public testing::TestWithParam<GenerationRow> {};

TEST_P(CheckpointEngineGeneration, RaisedOncePerVisibleChange) {
    EngineScene scene;
    GetParam().before(scene);
    const auto start = scene.engine->generation();
    GetParam().action(scene);
    EXPECT_EQ(scene.engine->generation() - start, GetParam().raisedBy);
}

void noteSceneRepo(EngineScene& scene) { checkpoints_test::engineTestWait(scene.engine->notePane(scene.pane, scene.repo.pathString())); }
void nothingFirst(EngineScene&) {}

INSTANTIATE_TEST_SUITE_P(
    Events, CheckpointEngineGeneration,
    testing::Values(
        GenerationRow{"FirstMapping", nothingFirst, noteSceneRepo, 1},
        GenerationRow{"SameMappingAgain", noteSceneRepo, noteSceneRepo, 0},
        GenerationRow{"MappingRemoved", noteSceneRepo, [](EngineScene& s) { s.engine->forgetPane(s.pane); }, 1},
        GenerationRow{"ForgettingUnknownPane", nothingFirst, [](EngineScene& s) { s.engine->forgetPane(s.pane); }, 0},
        GenerationRow{"Created", noteSceneRepo, [](EngineScene& s) { s.recordEdits(1); }, 1},
        GenerationRow{"Unchanged", [](EngineScene& s) { s.recordEdits(1); }, [](EngineScene& s) { s.record(); }, 0},
        GenerationRow{"Failed", noteSceneRepo,
                      [](EngineScene& s) {
                          fs::remove(s.repo.path() / "a.txt");
                          s.record();
                      },
                      1},
        GenerationRow{"ReconciliationDrops",
                      [](EngineScene& s) {
                          s.recordEdits(2);
                          s.repo.git({"update-ref", "-d", CheckpointGit::refName(s.key, 0)});
                          s.relaunch();
                          noteSceneRepo(s);
                      },
                      [](EngineScene& s) { s.record(); }, 1},
        GenerationRow{"Purge", [](EngineScene& s) { s.recordEdits(1); },
                      [](EngineScene& s) { QCoro::waitFor(s.engine->purgeRepository(s.key)); }, 1}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
