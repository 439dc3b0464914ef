#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "Agents/CLIAgent.h"
#include "Checkpoints/AgentCheckpoint.h"
#include "Checkpoints/CheckpointRepoIndex.h"
#include "core/Uuid.h"

namespace kelvra {

// The one owner of agent checkpoints in the application: which repository each pane works in,
// each repository's index (in memory and in its file), recording, retention, agreement between
// the index and the repository's checkpoint refs, rewinds, purges and the start-up sweep.
//
// Created once by the application model on the main thread and used only there. All work on
// one repository runs strictly one piece after another on that repository's chain; git runs on
// the process runner's threads while the chain's task waits. Queued work holds the engine
// weakly and ends without effect once it is gone; nothing cancels it.
class CheckpointEngine final : public QObject {
    Q_OBJECT

public:
    struct PaneRepo {
        std::string key;
        std::string toplevel;
        bool operator==(const PaneRepo&) const = default;
    };

    // What a rewind did.
    struct RestoreOutcome {
        std::optional<std::string> error; // may begin with "PARTIAL|": files may have changed
        std::optional<AgentCheckpoint> undoTarget; // the safety checkpoint, once taken
        bool operator==(const RestoreOutcome&) const = default;
    };

    explicit CheckpointEngine(std::filesystem::path storeDirectory, QObject* parent = nullptr);
    ~CheckpointEngine() override;

    std::uint64_t generation() const { return m_generation; }
    const std::map<std::string, std::string>& lastFailure() const { return m_lastFailure; }
    const std::set<std::string>& restoringRepoKeys() const { return m_restoringRepoKeys; }
    const std::unordered_map<Uuid, PaneRepo>& paneRepoKey() const { return m_paneRepoKey; }
    const std::filesystem::path& storeDirectory() const { return m_storeDirectory; }

    // Looks up the pane's repository in the background and maps the pane to it, or forgets the
    // pane when `cwd` is in none. Only the latest note of a pane is applied. The future ends
    // when the answer was applied or dropped.
    QFuture<void> notePane(const Uuid& paneID, const std::string& cwd);
    void forgetPane(const Uuid& paneID);

    // The repository's top level: from its cached index, a pane's mapping, or its index file.
    std::optional<std::string> toplevel(const std::string& repoKey) const;
    // The repository's checkpoints, newest first. Reads the index file at most once until the
    // engine writes it.
    std::vector<AgentCheckpoint> entries(const std::string& repoKey);

    // Records a checkpoint of the repository holding `cwd`, after the repository's earlier work.
    // Ends without effect outside a repository. Any number of callers may wait on the future.
    QFuture<void> record(CheckpointTrigger trigger, const Uuid& paneID, const std::string& cwd,
                         std::optional<CLIAgent> agent, std::optional<std::string> prompt, std::int64_t retention);

    // Takes a safety checkpoint, then restores the working tree's files to `checkpoint`.
    QCoro::Task<RestoreOutcome> rewind(AgentCheckpoint checkpoint, std::string repoKey, std::int64_t retention);
    // Deletes every checkpoint ref of the repository and its index file. None, or the error.
    QCoro::Task<std::optional<std::string>> purgeRepository(std::string repoKey);

    // Starts the background removal of stale temporary indexes and of index files of
    // repositories gone for 30 days; returns at once. Touches files only, never this engine.
    QFuture<void> startupSweep() const;

    // The excerpt a prompt is stored with: on one line, trimmed, at most 200 characters.
    static std::string promptExcerpt(const std::optional<std::string>& prompt);
    // A failed snapshot as `lastFailure` shows it: the stage and the first non-empty line of
    // git's message, or the stage and " failed".
    static std::string failureText(const std::string& stage, const std::string& standardError);

signals:
    // Raised by one after every change views must re-read (mappings, entries, failures).
    void generationChanged();
    void lastFailureChanged();
    void restoringRepoKeysChanged();

private:
    using Self = QPointer<CheckpointEngine>;
    struct SnapshotRequest;

    std::string cachePane(const Uuid& paneID, const std::string& toplevel);
    // Runs `operation` after every earlier operation of the repository; its future carries the
    // result and may be awaited by any number of callers.
    template <typename T> QFuture<T> enqueue(const std::string& repoKey, std::function<QCoro::Task<T>()> operation);

    CheckpointRepoIndex& loadIndex(const std::string& repoKey, const std::string& toplevel);
    void saveIndex(const std::string& repoKey);
    void evictEntry(const AgentCheckpoint& entry, const std::string& repoKey, const std::string& toplevel);
    void raiseGeneration();
    void setLastFailure(const std::string& repoKey, std::optional<std::string> text);
    void setRestoring(const std::string& repoKey, bool restoring);

    static QCoro::Task<std::optional<AgentCheckpoint>> performSnapshot(Self self, SnapshotRequest request);
    static QCoro::Task<void> reconcileIfNeeded(Self self, std::string repoKey, std::string toplevel);
    static QCoro::Task<RestoreOutcome> performRestore(Self self, AgentCheckpoint entry, std::string repoKey,
                                                      std::string toplevel, std::int64_t retention);
    static QCoro::Task<std::optional<std::string>> performPurge(Self self, std::string repoKey, std::string toplevel);

    std::uint64_t m_generation = 0;
    std::map<std::string, std::string> m_lastFailure;
    std::set<std::string> m_restoringRepoKeys;
    std::map<std::string, CheckpointRepoIndex> m_indices;
    std::map<std::string, QFuture<void>> m_repoQueues;
    QFuture<void> m_lastRecordPlaced = QtFuture::makeReadyFuture();
    std::set<std::string> m_reconciled;
    std::set<std::string> m_loggedFailures;
    std::set<std::string> m_sidecarKnownMissing;
    std::unordered_map<Uuid, PaneRepo> m_paneRepoKey;
    std::unordered_map<Uuid, std::uint64_t> m_paneNoteGeneration;
    std::filesystem::path m_storeDirectory;
};

} // namespace kelvra
