#include "Git/GitReviewModel.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "Git/CommitMenuLogic.h"
#include "Git/GitHubIssuesModel.h"
#include "Git/GitHubPullRequestsModel.h"
#include "Git/GitHistoryLoader.h"
#include "Git/GitSnapshotLoader.h"
#include "Git/GitText.h"
#include "Process/ProcessRunner.h"
#include "core/Uuid.h"

namespace kelvra {

namespace {

// Runs blocking git work on the runner's threads and resumes the caller on its own thread.
template <typename Work> auto onWorker(Work work) {
    return QtConcurrent::run(&ProcessRunner::workerPool(), std::move(work));
}

std::string trimmed(std::string_view text) {
    return std::string(GitText::trimmed(text));
}

// A failed command's standard error, trimmed.
GitReviewModel::OperationResult errorText(const GitRunner::Output& output) {
    if (output.succeeded())
        return std::nullopt;
    return trimmed(output.standardError);
}

// Commits explain a refusal on standard output ("nothing to commit"): that stands in for an
// empty standard error.
GitReviewModel::OperationResult commitErrorText(const GitRunner::Output& output) {
    if (output.succeeded())
        return std::nullopt;
    auto text = trimmed(output.standardError);
    return text.empty() ? trimmed(output.standardOutput) : text;
}

// A commit hash as git prints it, in full or abbreviated: nothing git could read as an option.
bool isCommitHash(const std::string& text) {
    return text.size() >= 4 && text.size() <= 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The git command of an operation that is one command and a refresh.
std::vector<std::string> singleCommand(SourceControlOperation operation, const std::string& mainBranch) {
    switch (operation) {
    case SourceControlOperation::fastForward:
        return {"pull", "--ff-only"};
    case SourceControlOperation::rebase:
        return {"pull", "--rebase", "origin", mainBranch};
    case SourceControlOperation::fetch:
        return {"fetch", "--prune"};
    default:
        return {"pull"};
    }
}

std::vector<std::string> followedBy(std::vector<std::string> head, const std::vector<std::string>& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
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

QCoro::Task<GitRunner::Output> GitReviewModel::runAndRefresh(QPointer<GitReviewModel> model, std::string repo,
                                                             std::vector<std::string> arguments) {
    auto output = co_await GitRunner::git(std::move(arguments), std::move(repo));
    if (model)
        model->refresh();
    co_return output;
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::runAndReport(std::vector<std::string> arguments) {
    co_return errorText(co_await runAndRefresh(this, m_repoPath, std::move(arguments)));
}

// Working-tree operations.

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::discard(FileDiff file) {
    switch (file.status.kind()) {
    case GitFileStatus::Kind::added:
        return runAndReport({"rm", "-f", "--", file.path});
    case GitFileStatus::Kind::untracked:
        return runAndReport({"clean", "-fd", "--", file.path});
    case GitFileStatus::Kind::renamed:
        return runAndReport({"restore", "--staged", "--worktree", "--", file.status.oldPath(), file.path});
    case GitFileStatus::Kind::copied:
    case GitFileStatus::Kind::modified:
    case GitFileStatus::Kind::deleted:
    case GitFileStatus::Kind::conflicted:
        break;
    }
    return runAndReport({"restore", "--staged", "--worktree", "--", file.path});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::commit(std::string message, bool includeAll) {
    QPointer<GitReviewModel> self(this);
    const std::string repo = m_repoPath;
    if (includeAll) {
        std::vector<std::string> stageEverything{"add", "-A"};
        const auto staged = co_await GitRunner::git(std::move(stageEverything), repo);
        if (!staged.succeeded())
            co_return errorText(staged);
        if (!self)
            co_return std::nullopt;
    }
    std::vector<std::string> arguments{"commit", "-m", std::move(message)};
    co_return commitErrorText(co_await runAndRefresh(self, repo, std::move(arguments)));
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::stash() {
    return runAndReport({"stash", "push", "--include-untracked"});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::stashPop() {
    return runAndReport({"stash", "pop"});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::push() {
    return pushCurrentBranch(false);
}

QCoro::Task<GitReviewModel::PullRequestResult> GitReviewModel::createPR() {
    const auto gh = GitRunner::ghExecutable();
    if (!gh)
        co_return PullRequestResult{std::nullopt, kGhNotInstalled};
    QPointer<GitReviewModel> self(this);
    GitRunner::Request request{*gh, {"pr", "create", "--fill"}, m_repoPath, {}, std::nullopt};
    const auto output = co_await GitRunner::run(std::move(request));
    if (self)
        self->refresh();
    if (!output.succeeded())
        co_return PullRequestResult{std::nullopt, trimmed(output.standardError)};
    PullRequestResult result;
    for (const auto line : GitText::split(output.standardOutput, "\n", false))
        if (line.find("://") != std::string_view::npos)
            result.url = std::string(line);
    co_return result;
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::stageAll() {
    return runAndReport({"add", "-A"});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::stage(std::string path) {
    return stagePaths({std::move(path)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::unstage(std::string path) {
    return unstagePaths({std::move(path)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::stagePaths(std::vector<std::string> paths) {
    if (paths.empty())
        co_return std::nullopt;
    auto adding = runAndReport(followedBy({"add", "--"}, paths));
    co_return co_await std::move(adding);
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::unstagePaths(std::vector<std::string> paths) {
    if (paths.empty())
        co_return std::nullopt;
    auto restoring = runAndReport(followedBy({"restore", "--staged", "--"}, paths));
    co_return co_await std::move(restoring);
}

void GitReviewModel::generateCommitMessageIntoDraft(MessageDrafter drafter) {
    if (m_isGeneratingMessage)
        return;
    setIsGeneratingMessage(true);
    setMessageGenerationError(std::nullopt);

    [](QPointer<GitReviewModel> self, MessageDrafter writer, std::string repo, std::string draft) -> QCoro::Task<> {
        std::optional<std::string> message;
        std::string failure;
        try {
            if (!writer)
                throw std::bad_function_call();
            message = co_await writer(std::move(repo), std::move(draft));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!self)
            co_return;
        if (message)
            self->setCommitMessage(*message);
        else
            self->setMessageGenerationError(failure);
        self->setIsGeneratingMessage(false);
    }(QPointer<GitReviewModel>(this), std::move(drafter), m_repoPath, m_commitMessage);
}

// Source-control operations.

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::perform(SourceControlOperation operation) {
    if (m_activeOperation)
        co_return std::nullopt;
    setActiveOperation(operation);
    QPointer<GitReviewModel> self(this);
    auto result = co_await performSteps(operation, m_commitMessage);
    if (self)
        self->setActiveOperation(std::nullopt);
    co_return result;
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::performSteps(SourceControlOperation operation,
                                                                         std::string message) {
    QPointer<GitReviewModel> self(this);
    switch (operation) {
    case SourceControlOperation::commit:
    case SourceControlOperation::commitAndPush:
    case SourceControlOperation::commitAndSync: {
        auto error = co_await commitStaged(std::move(message));
        if (error || !self)
            co_return error;
        self->setCommitMessage({});
        if (operation == SourceControlOperation::commitAndPush)
            co_return co_await self->pushCurrentBranch(false);
        if (operation == SourceControlOperation::commitAndSync)
            co_return co_await self->syncBranch();
        co_return std::nullopt;
    }
    case SourceControlOperation::stageAll:
        co_return co_await stageAll();
    case SourceControlOperation::push:
    case SourceControlOperation::publish:
        co_return co_await pushCurrentBranch(false);
    case SourceControlOperation::forcePush:
        co_return co_await pushCurrentBranch(true);
    case SourceControlOperation::createPR:
        co_return (co_await createPR()).error;
    case SourceControlOperation::sync:
        co_return co_await syncBranch();
    case SourceControlOperation::pull:
    case SourceControlOperation::fastForward:
    case SourceControlOperation::fetch:
        break;
    case SourceControlOperation::rebase:
        if (!m_mainBranchName)
            co_return std::string(kNoMainBranch);
        break;
    }
    auto command = runAndReport(singleCommand(operation, m_mainBranchName.value_or("")));
    co_return co_await std::move(command);
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::commitStaged(std::string message) {
    std::vector<std::string> arguments{"commit", "-m", std::move(message)};
    co_return commitErrorText(co_await runAndRefresh(this, m_repoPath, std::move(arguments)));
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::pushCurrentBranch(bool force) {
    if (!m_branch)
        co_return std::string(kNoBranch);
    std::vector<std::string> arguments{"push"};
    if (force)
        arguments.emplace_back("--force-with-lease");
    // The branch name comes from the repository, where a ref may begin with "-".
    arguments.insert(arguments.end(), {"--set-upstream", "--end-of-options", "origin", *m_branch});
    co_return co_await runAndReport(std::move(arguments));
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::syncBranch() {
    QPointer<GitReviewModel> self(this);
    const std::string repo = m_repoPath;
    std::vector<std::string> fetch{"fetch", "--prune"}, pull{"pull"};
    const auto fetched = co_await GitRunner::git(std::move(fetch), repo);
    if (!fetched.succeeded())
        co_return errorText(fetched);
    const auto pulled = co_await GitRunner::git(std::move(pull), repo);
    if (!pulled.succeeded()) {
        if (self)
            self->refresh();
        co_return kSyncFailedPrefix + errorText(pulled).value_or("");
    }
    if (!self)
        co_return std::nullopt;
    co_return co_await self->pushCurrentBranch(false);
}

// Commit-menu actions.

CommitMenuContext GitReviewModel::commitMenuContext(const GitCommit& commit, bool isHead) const {
    CommitMenuContext context;
    context.isHead = isHead;
    if (m_unpushedSHAs)
        context.isUnpushed = m_unpushedSHAs->count(commit.id) > 0;
    context.hasRemoteWeb = m_remoteWebURL.has_value();
    context.isDetached = !m_branch || *m_branch == "HEAD";
    context.currentBranch = m_branch;
    context.isMerge = commit.parents.size() > 1;
    context.isRoot = commit.parents.empty();
    for (const auto& ref : commit.refs)
        if (ref.category == GitRef::Category::branch && ref.name != m_branch)
            context.otherLocalBranches.push_back(ref.name);
    context.isBusy = m_activeOperation.has_value() || m_isRunningCommitAction;
    context.hasWorkingChanges = !m_workingEntries.empty();
    return context;
}

QCoro::Task<std::string> GitReviewModel::fullCommitMessage(std::string sha) {
    QPointer<GitReviewModel> self(this);
    std::vector<std::string> arguments{"log", "-1", "--format=%B", "--end-of-options", sha};
    const auto output = co_await GitRunner::git(std::move(arguments), m_repoPath);
    if (auto message = trimmed(output.standardOutput); output.succeeded() && !message.empty())
        co_return message;
    if (self)
        for (const auto& commit : self->m_commits)
            if (commit.id == sha)
                co_return commit.subject;
    co_return sha;
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::switchBranch(std::string name) {
    return runCommitAction({"switch", "--end-of-options", std::move(name)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::reset(std::string sha, GitResetMode mode) {
    if (!isCommitHash(sha))
        co_return "Not a commit hash: " + sha;
    std::vector<std::string> arguments{"reset", "--" + std::string(gitResetModeText(mode)), std::move(sha)};
    co_return co_await runCommitAction(std::move(arguments));
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::checkoutDetached(std::string sha) {
    return runCommitAction({"switch", "--detach", "--end-of-options", std::move(sha)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::createBranch(std::string name, std::string sha,
                                                                         bool andSwitch) {
    if (andSwitch)
        return runCommitAction({"switch", "-c", std::move(name), "--end-of-options", std::move(sha)});
    return runCommitAction({"branch", "--end-of-options", std::move(name), std::move(sha)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::createTag(std::string name, std::string sha) {
    return runCommitAction({"tag", "--end-of-options", std::move(name), std::move(sha)});
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::revert(GitCommit commit) {
    return runCommitAction(CommitMenuLogic::revertArguments(commit.id, commit.parents.size() > 1));
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::undoLastCommit(GitCommit commit) {
    if (commit.parents.empty())
        co_return std::string(kRootCommitUndo);
    QPointer<GitReviewModel> self(this);
    auto result =
        co_await runCommitAction(CommitMenuLogic::undoLastCommitArguments(commit.id, commit.parents.front()), commit.id);
    if (!result && self && GitText::trimmed(self->m_commitMessage).empty())
        self->setCommitMessage(commit.subject);
    co_return result;
}

QCoro::Task<GitReviewModel::OperationResult> GitReviewModel::runCommitAction(std::vector<std::string> arguments,
                                                                            std::optional<std::string> requiredHead) {
    if (m_isRunningCommitAction || m_activeOperation)
        co_return std::string(kAnotherOperationRunning);
    setIsRunningCommitAction(true);
    QPointer<GitReviewModel> self(this);
    const std::string repo = m_repoPath;
    bool headMoved = false;
    if (requiredHead) {
        std::vector<std::string> readHead{"rev-parse", "--verify", "--quiet", "HEAD"};
        const auto head = co_await GitRunner::git(std::move(readHead), repo);
        headMoved = trimmed(head.standardOutput) != *requiredHead;
    }
    OperationResult result;
    if (headMoved) {
        result = "HEAD is no longer at " + CommitMenuLogic::shortHash(*requiredHead) + "; nothing was changed.";
        if (self)
            self->refresh();
    } else {
        result = commitErrorText(co_await runAndRefresh(self, repo, std::move(arguments)));
    }
    if (self)
        self->setIsRunningCommitAction(false);
    co_return result;
}

} // namespace kelvra

#include "moc_GitReviewModel.cpp"
