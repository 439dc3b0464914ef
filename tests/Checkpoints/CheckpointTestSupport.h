#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QFuture>

#include "Checkpoints/CheckpointEngine.h"
#include "Checkpoints/CheckpointGit.h"
#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointRepoIndex.h"
#include "Checkpoints/CheckpointRepoKey.h"
#include "support/GitCommandTrace.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra::checkpoints_test {

using test::GitCommandTrace;

// Re-creates the fixture's repository with SHA-256 object ids (it must have no commits yet).
void useSha256ObjectFormat(const test::GitRepoFixture& repo);

// git's standard output, trimmed of the final line feed.
std::string gitLine(const test::GitRepoFixture& repo, const std::vector<std::string>& arguments);

// Spins the event loop until the future has finished; fails the test when it never does.
void engineTestWait(const QFuture<void>& future);

// A repository with one commit, an engine over a private store, and one pane working there.
struct EngineScene {
    test::GitRepoFixture repo;
    test::TempDir store;
    std::unique_ptr<CheckpointEngine> engine = std::make_unique<CheckpointEngine>(store.path());
    Uuid pane = Uuid::random();
    std::string toplevel;
    std::string key;
    int edits = 0;

    EngineScene() {
        repo.commitFile("a.txt", "base\n", "base");
        toplevel = gitLine(repo, {"rev-parse", "--show-toplevel"});
        key = CheckpointRepoKey::key(toplevel, std::nullopt);
    }

    // A new engine over the same store, as at the next launch.
    void relaunch() { engine = std::make_unique<CheckpointEngine>(store.path()); }

    void edit() { repo.write("a.txt", "edit " + std::to_string(++edits) + "\n"); }

    void record(std::int64_t retention = 100, CheckpointTrigger trigger = CheckpointTrigger::afterTurn,
                std::optional<std::string> prompt = std::nullopt) {
        engineTestWait(engine->record(trigger, pane, repo.pathString(), CLIAgent(CLIAgent::claude), std::move(prompt),
                                      retention));
    }

    // Records `count` checkpoints, each of a new edit.
    void recordEdits(int count, std::int64_t retention = 100) {
        for (int i = 0; i < count; ++i) {
            edit();
            record(retention);
        }
    }

    std::vector<std::int64_t> seqs() {
        std::vector<std::int64_t> result;
        for (const auto& entry : engine->entries(key))
            result.insert(result.begin(), entry.seq); // oldest first
        return result;
    }

    std::vector<std::int64_t> refSeqs() const {
        std::vector<std::int64_t> result;
        const std::string listed = repo.git({"for-each-ref", "--format=%(refname)", CheckpointGit::refPrefix(key)});
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);)
            result.push_back(std::stoll(line.substr(line.rfind('/') + 1)));
        std::sort(result.begin(), result.end());
        return result;
    }

    std::filesystem::path indexFile() const { return CheckpointIndexFile::path(store.path(), key); }
    CheckpointRepoIndex storedIndex() const { return *CheckpointIndexFile::peek(indexFile()); }
};

} // namespace kelvra::checkpoints_test
