#include "Git/GitReviewModel.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "Git/GitHubIssuesModel.h"
#include "Git/GitHubPullRequestsModel.h"
#include "Git/GitHistoryLoader.h"
#include "Git/GitSnapshotLoader.h"
#include "Process/ProcessRunner.h"
#include "core/Uuid.h"

namespace kelvra {

namespace {

// Runs blocking git work on the runner's threads and resumes the caller on its own thread.
template <typename Work> auto onWorker(Work work) {
    return QtConcurrent::run(&ProcessRunner::workerPool(), std::move(work));
}

} // namespace

GitReviewModel::GitReviewModel(std::string repoPath, QObject* parent)
    : QObject(parent), m_id(Uuid::random().toString()), m_repoPath(std::move(repoPath)) {
    refresh();
}

GitReviewModel::~GitReviewModel() = default;

GitHubIssuesModel& GitReviewModel::githubIssues() {
    if (!m_githubIssues)
        m_githubIssues = new GitHubIssuesModel(m_repoPath, this);
    return *m_githubIssues;
}

GitHubPullRequestsModel& GitReviewModel::githubPullRequests() {
    if (!m_githubPullRequests)
        m_githubPullRequests = new GitHubPullRequestsModel(m_repoPath, this);
    return *m_githubPullRequests;
}

const FileDiff* GitReviewModel::selectedFile() const {
    if (!m_selectedPath)
        return nullptr;
    for (const auto& file : m_files)
        if (file.path == *m_selectedPath)
            return &file;
    return nullptr;
}

SourceControlStatus GitReviewModel::sourceStatus() const {
    return SourceControlStatus::from({m_workingEntries, m_commitMessage, m_branch, m_hasUpstream,
                                      m_upstreamKnown, m_aheadCount, m_behindCount, m_hasRemote,
                                      m_activeOperation, m_existingPRURL, m_upstreamName, m_mainBranchName});
}

void GitReviewModel::setDiffMode(const DiffMode& mode) {
    if (mode == m_diffMode)
        return;
    m_diffMode = mode;
    emit diffModeChanged();
    refresh();
}

void GitReviewModel::setSelectedPath(const std::optional<std::string>& path) {
    assign(m_selectedPath, path, &GitReviewModel::selectedPathChanged);
}
void GitReviewModel::setCommitMessage(const std::string& message) {
    assign(m_commitMessage, message, &GitReviewModel::commitMessageChanged);
}
void GitReviewModel::setActiveOperation(const std::optional<SourceControlOperation>& operation) {
    assign(m_activeOperation, operation, &GitReviewModel::activeOperationChanged);
}
void GitReviewModel::setIsGeneratingMessage(bool generating) {
    assign(m_isGeneratingMessage, generating, &GitReviewModel::isGeneratingMessageChanged);
}
void GitReviewModel::setMessageGenerationError(const std::optional<std::string>& error) {
    assign(m_messageGenerationError, error, &GitReviewModel::messageGenerationErrorChanged);
}
void GitReviewModel::setIsRunningCommitAction(bool running) {
    assign(m_isRunningCommitAction, running, &GitReviewModel::isRunningCommitActionChanged);
}

void GitReviewModel::refresh() {
    const std::int64_t generation = ++m_loadGeneration;
    assign(m_isLoading, true, &GitReviewModel::isLoadingChanged);
    assign(m_errorMessage, std::optional<std::string>(), &GitReviewModel::errorMessageChanged);

    // The task holds the model weakly: a model released mid-load simply never sees the answer.
    [](QPointer<GitReviewModel> self, std::string repo, DiffMode mode,
       std::int64_t expected) -> QCoro::Task<> {
        auto future = onWorker(
            [repo = std::move(repo), mode = std::move(mode)] { return GitSnapshotLoader::load(repo, mode); });
        Snapshot snapshot = co_await future;
        if (!self || self->m_loadGeneration != expected)
            co_return;
        self->apply(std::move(snapshot));
    }(QPointer<GitReviewModel>(this), m_repoPath, m_diffMode, generation);

    refreshHistory();
}

void GitReviewModel::apply(Snapshot snapshot) {
    assign(m_branch, std::move(snapshot.branch), &GitReviewModel::branchChanged);
    assign(m_availableBranches, std::move(snapshot.branches), &GitReviewModel::availableBranchesChanged);
    assign(m_mainBranchName, std::move(snapshot.mainBranch), &GitReviewModel::mainBranchNameChanged);
    std::int64_t additions = 0, deletions = 0;
    for (const auto& file : snapshot.files) {
        additions += file.additions;
        deletions += file.deletions;
    }
    replace(m_files, std::move(snapshot.files), &GitReviewModel::filesChanged);
    assign(m_hasUpstream, snapshot.hasUpstream, &GitReviewModel::hasUpstreamChanged);
    assign(m_unpushedCommits, snapshot.unpushedCommits, &GitReviewModel::unpushedCommitsChanged);
    assign(m_existingPRURL, std::move(snapshot.prURL), &GitReviewModel::existingPRURLChanged);
    assign(m_stashCount, snapshot.stashCount, &GitReviewModel::stashCountChanged);
    const bool loadedCleanly = !snapshot.error.has_value();
    assign(m_errorMessage, std::move(snapshot.error), &GitReviewModel::errorMessageChanged);
    replace(m_workingEntries, std::move(snapshot.workingEntries), &GitReviewModel::workingEntriesChanged);
    replace(m_stagedNumstat, std::move(snapshot.stagedNumstat), &GitReviewModel::stagedNumstatChanged);
    replace(m_unstagedNumstat, std::move(snapshot.unstagedNumstat), &GitReviewModel::unstagedNumstatChanged);
    assign(m_upstreamName, std::move(snapshot.upstreamName), &GitReviewModel::upstreamNameChanged);
    assign(m_upstreamKnown, loadedCleanly, &GitReviewModel::upstreamKnownChanged);
    assign(m_aheadCount, snapshot.unpushedCommits, &GitReviewModel::aheadCountChanged);
    assign(m_behindCount, snapshot.behind, &GitReviewModel::behindCountChanged);
    assign(m_hasRemote, snapshot.hasRemote, &GitReviewModel::hasRemoteChanged);
    assign(m_remoteWebURL, std::move(snapshot.remoteWebURL), &GitReviewModel::remoteWebURLChanged);
    assign(m_totalAdditions, additions, &GitReviewModel::totalAdditionsChanged);
    assign(m_totalDeletions, deletions, &GitReviewModel::totalDeletionsChanged);

    if (!selectedFile())
        assign(m_selectedPath,
               m_files.empty() ? std::optional<std::string>()
                               : std::optional<std::string>(m_files.front().path),
               &GitReviewModel::selectedPathChanged);
    assign(m_isLoading, false, &GitReviewModel::isLoadingChanged);
    emit snapshotApplied();
}

void GitReviewModel::refreshHistory() {
    const std::int64_t generation = ++m_historyGeneration;
    assign(m_isLoadingCommits, true, &GitReviewModel::isLoadingCommitsChanged);

    [](QPointer<GitReviewModel> self, std::string repo, std::int64_t expected) -> QCoro::Task<> {
        auto future = onWorker([repo = std::move(repo)] { return GitHistoryLoader::load(repo); });
        GitHistoryLoader::History history = co_await future;
        if (!self || self->m_historyGeneration != expected)
            co_return;
        self->replace(self->m_commits, std::move(history.commits), &GitReviewModel::commitsChanged);
        self->assign(self->m_hasMoreCommits, history.hasMoreCommits, &GitReviewModel::hasMoreCommitsChanged);
        self->replace(self->m_commitFiles, {}, &GitReviewModel::commitFilesChanged);
        self->assign(self->m_unpushedSHAs, std::move(history.unpushedSHAs),
                     &GitReviewModel::unpushedSHAsChanged);
        self->assign(self->m_isLoadingCommits, false, &GitReviewModel::isLoadingCommitsChanged);
        emit self->historyApplied();
    }(QPointer<GitReviewModel>(this), m_repoPath, generation);
}

void GitReviewModel::loadCommitFiles(const std::string& sha) {
    if (m_commitFiles.count(sha))
        return;
    [](QPointer<GitReviewModel> self, std::string repo, std::string commit) -> QCoro::Task<> {
        auto future =
            onWorker([repo = std::move(repo), commit] { return GitHistoryLoader::loadCommitFiles(repo, commit); });
        std::vector<GitCommitFile> files = co_await future;
        if (!self)
            co_return;
        self->m_commitFiles.insert_or_assign(commit, std::move(files));
        emit self->commitFilesChanged();
    }(QPointer<GitReviewModel>(this), m_repoPath, sha);
}

} // namespace kelvra
