#include "Checkpoints/CheckpointEngine.h"

#include "Checkpoints/CheckpointGitDefaults.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <type_traits>
#include <utility>

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include "AI/CharacterCut.h"
#include "Checkpoints/CheckpointGit.h"
#include "Checkpoints/CheckpointIndexFile.h"
#include "Checkpoints/CheckpointRepoKey.h"
#include "Checkpoints/CheckpointSweep.h"
#include "Checkpoints/CheckpointTempDirectory.h"
#include "Git/GitRunner.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"

Q_LOGGING_CATEGORY(lcCheckpoints, "kelvra.checkpoints")

namespace kelvra {

namespace {

constexpr std::size_t kPromptExcerptLimit = 200;
constexpr const char* kCommitMessagePrefix = "kelvra checkpoint (";


std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<std::int64_t> decimal(std::string_view text) {
    std::int64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Callers name each run before awaiting it: GCC 12 mishandles the temporaries of a braced
// argument list inside a co_await expression.
QCoro::Task<GitRunner::Output> engineGit(const std::string& toplevel, std::vector<std::string> arguments,
                                         std::optional<std::string> standardInput = std::nullopt) {
    return GitRunner::git(std::move(arguments), toplevel, {}, std::move(standardInput), CheckpointGitDefaults::timeout);
}

std::string deletionScript(const std::vector<std::string>& refs) {
    std::string script;
    for (const auto& ref : refs)
        script += "delete " + ref + "\n";
    return script;
}

// A checkpoint ref the index has no entry for, as for-each-ref described it.
struct ListedRef {
    std::string name;
    std::string sha;
    std::string treeSha; // empty when the ref names no commit
    std::int64_t committerSeconds = 0;
    std::string subject;
};

// An entry for a ref recorded after the index was last saved: trigger and time from its
// commit message, else an after-turn checkpoint at its committer time.
AgentCheckpoint adoptedEntry(std::int64_t seq, const ListedRef& ref) {
    AgentCheckpoint entry;
    entry.id = Uuid::random();
    entry.seq = seq;
    entry.sha = ref.sha;
    entry.treeSha = ref.treeSha;
    entry.trigger = CheckpointTrigger::afterTurn;
    entry.timestamp = IsoDate::fromUnixSeconds(ref.committerSeconds);
    const std::string_view subject = ref.subject;
    const auto close = subject.find(") ");
    if (subject.rfind(kCommitMessagePrefix, 0) == 0 && close != std::string_view::npos) {
        const std::size_t start = std::string_view(kCommitMessagePrefix).size();
        const auto trigger = checkpointTriggerFromRawValue(subject.substr(start, close - start));
        const auto time = IsoDate::parse(subject.substr(close + 2));
        if (trigger && time) {
            entry.trigger = *trigger;
            entry.timestamp = *time;
        }
    }
    return entry;
}

} // namespace

struct CheckpointEngine::SnapshotRequest {
    std::string repoKey;
    std::string toplevel;
    CheckpointTrigger trigger = CheckpointTrigger::afterTurn;
    Uuid paneID;
    std::string agent;
    std::optional<std::string> prompt;
    std::int64_t retention = 0;
    std::optional<std::int64_t> protectedSeq;
};

CheckpointEngine::CheckpointEngine(std::filesystem::path storeDirectory, QObject* parent)
    : QObject(parent), m_storeDirectory(std::move(storeDirectory)) {}

CheckpointEngine::~CheckpointEngine() = default;

std::string CheckpointEngine::promptExcerpt(const std::optional<std::string>& prompt) {
    if (!prompt)
        return {};
    std::string line = *prompt;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return std::string(CharacterCut::prefix(TextTrim::spacesAndTabs(line), kPromptExcerptLimit));
}

std::string CheckpointEngine::failureText(const std::string& stage, const std::string& standardError) {
    const auto lines = splitLines(standardError);
    return lines.empty() ? stage + " failed" : stage + ": " + lines.front();
}

void CheckpointEngine::raiseGeneration() {
    ++m_generation;
    emit generationChanged();
}

void CheckpointEngine::setLastFailure(const std::string& repoKey, std::optional<std::string> text) {
    if (text) {
        auto& slot = m_lastFailure[repoKey];
        if (slot == *text)
            return;
        slot = std::move(*text);
    } else if (m_lastFailure.erase(repoKey) == 0) {
        return;
    }
    emit lastFailureChanged();
}

void CheckpointEngine::setRestoring(const std::string& repoKey, bool restoring) {
    const bool changed = restoring ? m_restoringRepoKeys.insert(repoKey).second : m_restoringRepoKeys.erase(repoKey) > 0;
    if (changed)
        emit restoringRepoKeysChanged();
}

// ---- panes

QFuture<void> CheckpointEngine::notePane(const Uuid& paneID, const std::string& cwd) {
    const std::uint64_t number = ++m_paneNoteGeneration[paneID];
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    [](Self self, Uuid pane, std::string directory, std::uint64_t note,
       std::shared_ptr<QPromise<void>> finished) -> QCoro::Task<> {
        auto lookup = CheckpointGit::resolveToplevel(std::move(directory));
        const auto toplevel = co_await std::move(lookup);
        // A later note of the same pane has the last word, whichever lookup ends first.
        if (self && self->m_paneNoteGeneration[pane] == note) {
            if (toplevel)
                self->cachePane(pane, *toplevel);
            else
                self->forgetPane(pane);
        }
        finished->finish();
    }(Self(this), paneID, cwd, number, done);
    return future;
}

void CheckpointEngine::forgetPane(const Uuid& paneID) {
    if (m_paneRepoKey.erase(paneID) > 0)
        raiseGeneration();
}

std::string CheckpointEngine::cachePane(const Uuid& paneID, const std::string& toplevel) {
    std::string key = CheckpointRepoKey::key(toplevel, DataPaths::activeProfile());
    const auto found = m_paneRepoKey.find(paneID);
    const bool changed = found == m_paneRepoKey.end() || found->second.key != key;
    m_paneRepoKey[paneID] = PaneRepo{key, toplevel};
    if (changed)
        raiseGeneration();
    return key;
}

// ---- the index

std::optional<std::string> CheckpointEngine::toplevel(const std::string& repoKey) const {
    if (const auto cached = m_indices.find(repoKey); cached != m_indices.end())
        return cached->second.repoPath;
    for (const auto& [pane, repo] : m_paneRepoKey)
        if (repo.key == repoKey)
            return repo.toplevel;
    if (const auto stored = CheckpointIndexFile::peek(CheckpointIndexFile::path(m_storeDirectory, repoKey)))
        return stored->repoPath;
    return std::nullopt;
}

std::vector<AgentCheckpoint> CheckpointEngine::entries(const std::string& repoKey) {
    auto cached = m_indices.find(repoKey);
    if (cached == m_indices.end()) {
        if (m_sidecarKnownMissing.count(repoKey))
            return {};
        auto loaded = CheckpointIndexFile::load(CheckpointIndexFile::path(m_storeDirectory, repoKey));
        if (!loaded.value) {
            m_sidecarKnownMissing.insert(repoKey);
            return {};
        }
        cached = m_indices.emplace(repoKey, std::move(*loaded.value)).first;
    }
    return {cached->second.entries.rbegin(), cached->second.entries.rend()};
}

CheckpointRepoIndex& CheckpointEngine::loadIndex(const std::string& repoKey, const std::string& toplevel) {
    if (const auto cached = m_indices.find(repoKey); cached != m_indices.end())
        return cached->second;
    const auto file = CheckpointIndexFile::path(m_storeDirectory, repoKey);
    auto loaded = CheckpointIndexFile::load(file);
    if (loaded.setAsidePath)
        qCWarning(lcCheckpoints).noquote() << "CheckpointEngine: unreadable index" << QString::fromStdString(file)
                                           << "set aside as" << QString::fromStdString(*loaded.setAsidePath);
    return m_indices.emplace(repoKey, loaded.value ? std::move(*loaded.value) : CheckpointRepoIndex::fresh(toplevel))
        .first->second;
}

void CheckpointEngine::saveIndex(const std::string& repoKey) {
    CheckpointIndexFile::save(m_storeDirectory, repoKey, m_indices.at(repoKey));
    m_sidecarKnownMissing.erase(repoKey);
}

void CheckpointEngine::evictEntry(const AgentCheckpoint& entry, const std::string& repoKey,
                                  const std::string& toplevel) {
    auto& list = loadIndex(repoKey, toplevel).entries;
    const auto found = std::find_if(list.begin(), list.end(), [&entry](const auto& e) { return e.id == entry.id; });
    if (found == list.end())
        return;
    list.erase(found);
    saveIndex(repoKey);
    raiseGeneration();
}

// ---- the per-repository chain

template <typename T>
QFuture<T> CheckpointEngine::enqueue(const std::string& repoKey, std::function<QCoro::Task<T>()> operation) {
    auto done = std::make_shared<QPromise<T>>();
    done->start();
    QFuture<T> future = done->future();
    std::optional<QFuture<void>> predecessor;
    if (const auto tail = m_repoQueues.find(repoKey); tail != m_repoQueues.end())
        predecessor = tail->second;
    m_repoQueues[repoKey] = QFuture<void>(future);
    [](std::optional<QFuture<void>> before, std::function<QCoro::Task<T>()> run,
       std::shared_ptr<QPromise<T>> finished) -> QCoro::Task<> {
        if (before)
            co_await *before;
        auto task = run();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            finished->addResult(std::move(value));
        }
        finished->finish();
    }(std::move(predecessor), std::move(operation), done);
    return future;
}

// ---- recording

QFuture<void> CheckpointEngine::record(CheckpointTrigger trigger, const Uuid& paneID, const std::string& cwd,
                                       std::optional<CLIAgent> agent, std::optional<std::string> prompt,
                                       std::int64_t retention) {
    SnapshotRequest request;
    request.trigger = trigger;
    request.paneID = paneID;
    request.agent = agent ? std::string(agent->rawValue()) : std::string();
    request.prompt = std::move(prompt);
    request.retention = retention;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    // Lookups run side by side and end in any order; the chains still take recordings in the
    // order they were asked for, so a turn's checkpoints never swap places.
    auto placed = std::make_shared<QPromise<void>>();
    placed->start();
    QFuture<void> earlier = std::exchange(m_lastRecordPlaced, placed->future());
    [](Self self, std::string directory, SnapshotRequest snapshot, QFuture<void> before,
       std::shared_ptr<QPromise<void>> placement, std::shared_ptr<QPromise<void>> finished) -> QCoro::Task<> {
        auto lookup = CheckpointGit::resolveToplevel(std::move(directory));
        const auto toplevel = co_await std::move(lookup);
        co_await before;
        std::optional<QFuture<std::optional<AgentCheckpoint>>> queued;
        if (toplevel && self) {
            snapshot.toplevel = *toplevel;
            snapshot.repoKey = self->cachePane(snapshot.paneID, *toplevel);
            queued = self->enqueue<std::optional<AgentCheckpoint>>(
                snapshot.repoKey, [self, snapshot] { return performSnapshot(self, snapshot); });
        }
        placement->finish();
        if (queued)
            co_await *queued;
        finished->finish();
    }(Self(this), cwd, std::move(request), std::move(earlier), std::move(placed), done);
    return future;
}

QCoro::Task<std::optional<AgentCheckpoint>> CheckpointEngine::performSnapshot(Self self, SnapshotRequest request) {
    const std::string& key = request.repoKey;
    auto reconcile = reconcileIfNeeded(self, key, request.toplevel);
    co_await std::move(reconcile);
    if (!self)
        co_return std::nullopt;

    const CheckpointRepoIndex& before = self->loadIndex(key, request.toplevel);
    const std::int64_t seq = before.nextSeq;
    std::optional<CheckpointGit::Previous> previous;
    if (!before.entries.empty())
        previous = CheckpointGit::Previous{before.entries.back().sha, before.entries.back().treeSha};
    auto snapshot = CheckpointGit::snapshot(request.toplevel, key, seq, request.trigger, previous);
    const auto outcome = co_await std::move(snapshot);
    if (!self)
        co_return std::nullopt;

    if (const auto* failed = std::get_if<CheckpointGit::Failed>(&outcome)) {
        if (self->m_loggedFailures.insert(key).second)
            qCWarning(lcCheckpoints).noquote()
                << QString::asprintf("CheckpointEngine: %s failed in %s: %s", failed->stage.c_str(),
                                     request.toplevel.c_str(), failed->standardError.c_str());
        self->setLastFailure(key, failureText(failed->stage, failed->standardError));
        // The ref of nextSeq exists already: the next snapshot lists the refs again and adopts it.
        if (failed->stage == "update-ref")
            self->m_reconciled.erase(key);
        self->raiseGeneration();
        co_return std::nullopt;
    }
    if (std::holds_alternative<CheckpointGit::Unchanged>(outcome)) {
        self->setLastFailure(key, std::nullopt);
        // A copy: QCoro moves from any lvalue whose type differs from the task's, which would
        // empty the index's own entry.
        co_return std::optional<AgentCheckpoint>(self->loadIndex(key, request.toplevel).entries.back());
    }

    const auto& created = std::get<CheckpointGit::Created>(outcome);
    AgentCheckpoint entry;
    entry.id = Uuid::random();
    entry.seq = seq;
    entry.sha = created.sha;
    entry.treeSha = created.treeSha;
    entry.timestamp = std::chrono::system_clock::now();
    entry.paneID = request.paneID;
    entry.agent = request.agent;
    entry.trigger = request.trigger;
    entry.promptExcerpt = promptExcerpt(request.prompt);
    entry.filesChanged = created.filesChanged;
    entry.additions = created.additions;
    entry.deletions = created.deletions;

    CheckpointRepoIndex& index = self->loadIndex(key, request.toplevel);
    index.entries.push_back(entry);
    index.nextSeq = seq + 1;
    const std::size_t limit = std::size_t(std::max<std::int64_t>(request.retention, 1));
    std::vector<std::string> evicted;
    while (index.entries.size() > limit && index.entries.front().seq != request.protectedSeq) {
        evicted.push_back(CheckpointGit::refName(key, index.entries.front().seq));
        index.entries.erase(index.entries.begin());
    }
    if (!evicted.empty()) {
        auto deletion = engineGit(request.toplevel, {"update-ref", "--stdin"}, deletionScript(evicted));
        co_await std::move(deletion);
        if (!self)
            co_return std::nullopt;
    }
    self->setLastFailure(key, std::nullopt);
    self->saveIndex(key);
    self->raiseGeneration();
    co_return entry;
}

QCoro::Task<void> CheckpointEngine::reconcileIfNeeded(Self self, std::string repoKey, std::string toplevel) {
    if (!self || !self->m_reconciled.insert(repoKey).second)
        co_return;
    self->loadIndex(repoKey, toplevel);
    auto listing = engineGit(toplevel, {"for-each-ref",
                                        "--format=%(refname)%00%(objectname)%00%(tree)%00%(committerdate:unix)%00%(subject)",
                                        CheckpointGit::refPrefix(repoKey)});
    const auto listed = co_await std::move(listing);
    if (!self || !listed.succeeded())
        co_return;

    std::map<std::int64_t, ListedRef> refs;
    for (const auto& line : splitLines(listed.standardOutput)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t nul; (nul = line.find('\0', start)) != std::string::npos; start = nul + 1)
            fields.push_back(line.substr(start, nul - start));
        fields.push_back(line.substr(start));
        if (fields.size() < 5)
            continue;
        const auto seq = decimal(std::string_view(fields[0]).substr(fields[0].rfind('/') + 1));
        if (seq)
            refs[*seq] = ListedRef{fields[0], fields[1], fields[2], decimal(fields[3]).value_or(0), fields[4]};
    }

    const CheckpointRepoIndex& before = self->loadIndex(repoKey, toplevel);
    std::set<std::int64_t> known;
    for (const auto& entry : before.entries)
        known.insert(entry.seq);
    // Refs below nextSeq without an entry were forgotten on purpose; refs from nextSeq on were
    // recorded after the index was last saved (or the index was lost) and come back.
    std::vector<std::string> orphans;
    std::vector<AgentCheckpoint> adopted;
    for (const auto& [seq, ref] : refs) {
        if (known.count(seq))
            continue;
        if (seq >= before.nextSeq && !ref.treeSha.empty())
            adopted.push_back(adoptedEntry(seq, ref));
        else
            orphans.push_back(ref.name);
    }
    for (const auto& orphan : orphans) {
        auto deletion = engineGit(toplevel, {"update-ref", "-d", orphan});
        co_await std::move(deletion);
        if (!self)
            co_return;
    }

    CheckpointRepoIndex& index = self->loadIndex(repoKey, toplevel);
    const std::size_t count = index.entries.size();
    std::erase_if(index.entries, [&refs](const AgentCheckpoint& entry) { return !refs.count(entry.seq); });
    const bool dropped = index.entries.size() != count;
    for (auto& entry : adopted) {
        index.nextSeq = std::max(index.nextSeq, entry.seq + 1);
        index.entries.push_back(std::move(entry));
    }
    if (dropped || !adopted.empty()) {
        self->saveIndex(repoKey);
        self->raiseGeneration();
    }
}

// ---- rewind and purge

QCoro::Task<CheckpointEngine::RestoreOutcome> CheckpointEngine::rewind(AgentCheckpoint checkpoint, std::string repoKey,
                                                                       std::int64_t retention) {
    const auto top = toplevel(repoKey);
    if (!top)
        co_return RestoreOutcome{"Repository location unknown", std::nullopt};
    Self self(this);
    setRestoring(repoKey, true);
    auto queued = enqueue<RestoreOutcome>(repoKey, [self, checkpoint, repoKey, toplevel = *top, retention] {
        return performRestore(self, checkpoint, repoKey, toplevel, retention);
    });
    RestoreOutcome outcome = co_await queued;
    if (self)
        self->setRestoring(repoKey, false);
    co_return outcome;
}

QCoro::Task<CheckpointEngine::RestoreOutcome> CheckpointEngine::performRestore(Self self, AgentCheckpoint entry,
                                                                               std::string repoKey,
                                                                               std::string toplevel,
                                                                               std::int64_t retention) {
    if (!self)
        co_return RestoreOutcome{"Checkpoint engine unavailable", std::nullopt};
    const std::string ref = CheckpointGit::refName(repoKey, entry.seq);
    auto verify = engineGit(toplevel, {"rev-parse", "--verify", "--quiet", "--end-of-options", entry.sha + "^{commit}"});
    const auto verified = co_await std::move(verify);
    if (!verified.succeeded()) {
        if (self)
            self->evictEntry(entry, repoKey, toplevel);
        co_return RestoreOutcome{"that checkpoint no longer exists (" + ref + ")", std::nullopt};
    }

    SnapshotRequest safety;
    safety.repoKey = repoKey;
    safety.toplevel = toplevel;
    safety.trigger = CheckpointTrigger::beforeRewind;
    safety.paneID = entry.paneID;
    safety.retention = retention;
    safety.protectedSeq = entry.seq;
    auto snapshot = performSnapshot(self, safety);
    const auto undoPoint = co_await std::move(snapshot);
    if (!undoPoint)
        co_return RestoreOutcome{"could not take a safety checkpoint, rewind aborted", std::nullopt};

    auto restore = CheckpointGit::restoreFiles(toplevel, entry.sha, undoPoint->sha);
    auto error = co_await std::move(restore);
    if (self)
        self->raiseGeneration();
    co_return RestoreOutcome{std::move(error), undoPoint};
}

QCoro::Task<std::optional<std::string>> CheckpointEngine::purgeRepository(std::string repoKey) {
    const auto top = toplevel(repoKey);
    if (!top)
        co_return "Repository location unknown";
    auto queued = enqueue<std::optional<std::string>>(
        repoKey, [self = Self(this), repoKey, toplevel = *top] { return performPurge(self, repoKey, toplevel); });
    auto result = co_await queued;
    co_return result;
}

QCoro::Task<std::optional<std::string>> CheckpointEngine::performPurge(Self self, std::string repoKey,
                                                                       std::string toplevel) {
    if (!self)
        co_return "Checkpoint engine unavailable";
    auto listing = engineGit(toplevel, {"for-each-ref", "--format=%(refname)", CheckpointGit::refPrefix(repoKey)});
    const auto listed = co_await std::move(listing);
    if (!listed.succeeded())
        co_return "for-each-ref: " + CheckpointGitDefaults::trimmed(listed.standardError);
    const auto refs = splitLines(listed.standardOutput);
    if (!refs.empty()) {
        auto deletion = engineGit(toplevel, {"update-ref", "--stdin"}, deletionScript(refs));
        const auto deleted = co_await std::move(deletion);
        if (!deleted.succeeded())
            co_return "update-ref: " + CheckpointGitDefaults::trimmed(deleted.standardError);
    }
    if (!self)
        co_return "Checkpoint engine unavailable";
    std::error_code ec;
    std::filesystem::remove(CheckpointIndexFile::path(self->m_storeDirectory, repoKey), ec);
    self->m_indices.erase(repoKey);
    self->m_sidecarKnownMissing.insert(repoKey);
    self->setLastFailure(repoKey, std::nullopt);
    self->raiseGeneration();
    co_return std::nullopt;
}

// ---- start-up sweep

QFuture<void> CheckpointEngine::startupSweep() const {
    return QtConcurrent::run([store = m_storeDirectory, parent = CheckpointTempDirectory::parentDirectory(),
                              own = CheckpointTempDirectory::processDirectory()] {
        CheckpointSweep::run(store, parent, own);
    });
}

} // namespace kelvra

#include "moc_CheckpointEngine.cpp"
