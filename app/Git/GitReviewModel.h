#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "Git/CommitMenuContext.h"
#include "Git/DiffMode.h"
#include "Git/FileDiff.h"
#include "Git/GitCommit.h"
#include "Git/GitNumstatParser.h"
#include "Git/GitResetMode.h"
#include "Git/GitReviewSnapshot.h"
#include "Git/GitRunner.h"
#include "Git/GitWorkingEntry.h"
#include "Git/SourceControlOperation.h"
#include "Git/SourceControlStatus.h"

namespace kelvra {

class GitHubIssuesModel;
class GitHubPullRequestsModel;

// The observable working state of one repository: branch and branches, the changed files as
// parsed diffs under the chosen comparison base, status entries and line counts, upstream and
// remote, stash count, the branch's open pull request and the recent history.
//
// Created by the application model for each repository view, on the main thread, and used only
// there. Each refresh() loads a snapshot with git (and gh) on the runner's worker threads and
// publishes it here; a load overtaken by a newer refresh() is dropped by the load generation,
// and the history has a generation of its own. Every field has a change signal, emitted when
// the field's value changes.
//
// Its operations (staging, discarding, committing, stashing, pushing, syncing, pull requests,
// commit-menu actions) run their commands through GitRunner and end with refresh() whenever a
// command ran. Each returns an OperationResult: none on success, else the text to show, possibly
// empty. perform() runs one source-control operation at a time; the commit-menu actions refuse
// to overlap it or each other. An operation whose model is released meanwhile runs no further
// command.
class GitReviewModel final : public QObject {
    Q_OBJECT

public:
    using Snapshot = GitReviewSnapshot;
    using OperationResult = std::optional<std::string>;

    struct PullRequestResult {
        std::optional<std::string> url; // the address gh printed last
        OperationResult error;

        bool operator==(const PullRequestResult&) const = default;
    };

    // Drafts a commit message for (repository path, the commit box's text); throws with the text
    // users see. The application binds the commit message generator to the settings of the moment.
    using MessageDrafter = std::function<QCoro::Task<std::string>(std::string repoPath, std::string draft)>;

    static constexpr const char* kAnotherOperationRunning = "Another git operation is running";
    static constexpr const char* kNoBranch = "No branch";
    static constexpr const char* kNoMainBranch = "No main branch";
    static constexpr const char* kGhNotInstalled = "GitHub CLI (gh) is not installed";
    static constexpr const char* kSyncFailedPrefix = "Sync failed: ";
    static constexpr const char* kRootCommitUndo = "The first commit of a branch cannot be undone";

    // Starts the first snapshot and history load at once.
    explicit GitReviewModel(std::string repoPath, QObject* parent = nullptr);
    ~GitReviewModel() override;

    const std::string& id() const { return m_id; }
    const std::string& repoPath() const { return m_repoPath; }
    // The repository's GitHub issue and pull-request lists: made on the first call, then the same
    // object for as long as this model lives.
    GitHubIssuesModel& githubIssues();
    GitHubPullRequestsModel& githubPullRequests();

    const std::vector<FileDiff>& files() const { return m_files; }
    const std::optional<std::string>& branch() const { return m_branch; }
    const std::vector<std::string>& availableBranches() const { return m_availableBranches; }
    const DiffMode& diffMode() const { return m_diffMode; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const std::optional<std::string>& selectedPath() const { return m_selectedPath; }
    std::int64_t totalAdditions() const { return m_totalAdditions; }
    std::int64_t totalDeletions() const { return m_totalDeletions; }
    bool hasUpstream() const { return m_hasUpstream; }
    std::int64_t unpushedCommits() const { return m_unpushedCommits; }
    const std::optional<std::string>& existingPRURL() const { return m_existingPRURL; }
    std::int64_t stashCount() const { return m_stashCount; }
    const std::optional<std::string>& mainBranchName() const { return m_mainBranchName; }
    const std::string& commitMessage() const { return m_commitMessage; }
    bool isGeneratingMessage() const { return m_isGeneratingMessage; }
    const std::optional<std::string>& messageGenerationError() const { return m_messageGenerationError; }
    const std::vector<GitWorkingEntry>& workingEntries() const { return m_workingEntries; }
    const NumstatMap& stagedNumstat() const { return m_stagedNumstat; }
    const NumstatMap& unstagedNumstat() const { return m_unstagedNumstat; }
    const std::optional<std::string>& upstreamName() const { return m_upstreamName; }
    bool upstreamKnown() const { return m_upstreamKnown; }
    std::int64_t aheadCount() const { return m_aheadCount; }
    std::int64_t behindCount() const { return m_behindCount; }
    bool hasRemote() const { return m_hasRemote; }
    const std::optional<std::string>& remoteWebURL() const { return m_remoteWebURL; }
    const std::optional<SourceControlOperation>& activeOperation() const { return m_activeOperation; }
    const std::vector<GitCommit>& commits() const { return m_commits; }
    bool hasMoreCommits() const { return m_hasMoreCommits; }
    bool isLoadingCommits() const { return m_isLoadingCommits; }
    const std::map<std::string, std::vector<GitCommitFile>>& commitFiles() const { return m_commitFiles; }
    const std::optional<std::set<std::string>>& unpushedSHAs() const { return m_unpushedSHAs; }
    bool isRunningCommitAction() const { return m_isRunningCommitAction; }
    std::int64_t loadGeneration() const { return m_loadGeneration; }
    std::int64_t historyGeneration() const { return m_historyGeneration; }

    // The file whose path is selectedPath, if any.
    const FileDiff* selectedFile() const;
    // The summary the source-control sidebar reads; built afresh at every call.
    SourceControlStatus sourceStatus() const;

    // A different mode reloads; the same mode changes nothing.
    void setDiffMode(const DiffMode& mode);
    void setSelectedPath(const std::optional<std::string>& path);
    void setCommitMessage(const std::string& message);

    // Starts a new snapshot load (dropping the answers of any still running) and reloads the
    // history. Returns at once.
    void refresh();
    // Reloads the 50-commit history window and the unpushed set. Returns at once.
    void refreshHistory();
    // Loads the changed files of one commit unless they are already known. Returns at once.
    void loadCommitFiles(const std::string& sha);

    // Working-tree operations. Paths are relative to the repository and always reach git after
    // "--". None consults activeOperation: callers that must not overlap them keep their own state.

    // Throws away one file's changes: a new file is removed, an untracked one cleaned, anything
    // else restored from HEAD in the index and the working tree (a rename at both its paths, so
    // the original comes back).
    QCoro::Task<OperationResult> discard(FileDiff file);
    // Commits with the message exactly as given, after staging everything when includeAll (a
    // failed staging ends the commit there, without a refresh). The commit box is left alone.
    QCoro::Task<OperationResult> commit(std::string message, bool includeAll);
    QCoro::Task<OperationResult> stash();
    QCoro::Task<OperationResult> stashPop();
    // Pushes the current branch to origin and sets it as upstream; "No branch" without one.
    QCoro::Task<OperationResult> push();
    // gh pr create --fill; the address is the last printed line holding "://".
    QCoro::Task<PullRequestResult> createPR();
    QCoro::Task<OperationResult> stageAll();
    QCoro::Task<OperationResult> stage(std::string path);
    QCoro::Task<OperationResult> unstage(std::string path);
    // One command for all the paths, in order; an empty list runs nothing.
    QCoro::Task<OperationResult> stagePaths(std::vector<std::string> paths);
    QCoro::Task<OperationResult> unstagePaths(std::vector<std::string> paths);
    // Drafts a message from the commit box's text into the commit box; returns at once. While a
    // draft runs, another request does nothing; a failed draft sets messageGenerationError and
    // keeps the box as it was.
    void generateCommitMessageIntoDraft(MessageDrafter drafter);

    // Runs one source-control operation; none at once, running nothing, while another runs. The
    // commit draft is emptied as soon as a commit step succeeds.
    QCoro::Task<OperationResult> perform(SourceControlOperation operation);

    // Commit-menu actions on a history row: one at a time, and never while perform() runs
    // ("Another git operation is running"). Names and revisions are handed to git after
    // "--end-of-options" (a new branch's name is the value of "switch -c").
    CommitMenuContext commitMenuContext(const GitCommit& commit, bool isHead) const;
    // The whole message of a commit; the loaded subject, else the hash, when git cannot tell.
    QCoro::Task<std::string> fullCommitMessage(std::string sha);
    QCoro::Task<OperationResult> switchBranch(std::string name);
    // sha must be a commit hash (hex digits): git's reset takes no end-of-options marker.
    QCoro::Task<OperationResult> reset(std::string sha, GitResetMode mode);
    QCoro::Task<OperationResult> checkoutDetached(std::string sha);
    QCoro::Task<OperationResult> createBranch(std::string name, std::string sha, bool andSwitch);
    QCoro::Task<OperationResult> createTag(std::string name, std::string sha);
    QCoro::Task<OperationResult> revert(GitCommit commit);
    // Removes the commit the user confirmed, keeping its changes staged; runs nothing when HEAD
    // has moved on from it meanwhile. A blank commit box then offers the commit's subject.
    QCoro::Task<OperationResult> undoLastCommit(GitCommit commit);

signals:
    void filesChanged();
    void branchChanged();
    void availableBranchesChanged();
    void diffModeChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void selectedPathChanged();
    void totalAdditionsChanged();
    void totalDeletionsChanged();
    void hasUpstreamChanged();
    void unpushedCommitsChanged();
    void existingPRURLChanged();
    void stashCountChanged();
    void mainBranchNameChanged();
    void commitMessageChanged();
    void isGeneratingMessageChanged();
    void messageGenerationErrorChanged();
    void workingEntriesChanged();
    void stagedNumstatChanged();
    void unstagedNumstatChanged();
    void upstreamNameChanged();
    void upstreamKnownChanged();
    void aheadCountChanged();
    void behindCountChanged();
    void hasRemoteChanged();
    void remoteWebURLChanged();
    void activeOperationChanged();
    void commitsChanged();
    void hasMoreCommitsChanged();
    void isLoadingCommitsChanged();
    void commitFilesChanged();
    void unpushedSHAsChanged();
    void isRunningCommitActionChanged();
    // A snapshot was published (after all its fields were set).
    void snapshotApplied();
    // A history reload was published.
    void historyApplied();

private:
    void apply(Snapshot snapshot);

    void setActiveOperation(const std::optional<SourceControlOperation>& operation);
    void setIsGeneratingMessage(bool generating);
    void setMessageGenerationError(const std::optional<std::string>& error);
    void setIsRunningCommitAction(bool running);

    // Runs git in repo, then refreshes the model if it still exists, whatever the outcome.
    static QCoro::Task<GitRunner::Output> runAndRefresh(QPointer<GitReviewModel> model, std::string repo,
                                                        std::vector<std::string> arguments);
    QCoro::Task<OperationResult> runAndReport(std::vector<std::string> arguments);
    QCoro::Task<OperationResult> performSteps(SourceControlOperation operation, std::string message);
    QCoro::Task<OperationResult> commitStaged(std::string message);
    QCoro::Task<OperationResult> pushCurrentBranch(bool force);
    QCoro::Task<OperationResult> syncBranch();
    // The busy guard of the commit-menu actions; with requiredHead, runs nothing (but refreshes)
    // unless HEAD is that commit.
    QCoro::Task<OperationResult> runCommitAction(std::vector<std::string> arguments,
                                                 std::optional<std::string> requiredHead = std::nullopt);

    template <typename T> void assign(T& field, T value, void (GitReviewModel::*changed)()) {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*changed)();
    }
    // For the large collections: comparing them would cost as much as publishing them.
    template <typename T> void replace(T& field, T value, void (GitReviewModel::*changed)()) {
        field = std::move(value);
        emit(this->*changed)();
    }

    std::string m_id;
    std::string m_repoPath;
    // Children of this model, made on first use.
    GitHubIssuesModel* m_githubIssues = nullptr;
    GitHubPullRequestsModel* m_githubPullRequests = nullptr;

    std::vector<FileDiff> m_files;
    std::optional<std::string> m_branch;
    std::vector<std::string> m_availableBranches;
    DiffMode m_diffMode = DiffMode::head();
    bool m_isLoading = false;
    std::optional<std::string> m_errorMessage;
    std::optional<std::string> m_selectedPath;
    std::int64_t m_totalAdditions = 0;
    std::int64_t m_totalDeletions = 0;
    bool m_hasUpstream = false;
    std::int64_t m_unpushedCommits = 0;
    std::optional<std::string> m_existingPRURL;
    std::int64_t m_stashCount = 0;
    std::optional<std::string> m_mainBranchName;
    std::string m_commitMessage;
    bool m_isGeneratingMessage = false;
    std::optional<std::string> m_messageGenerationError;
    std::vector<GitWorkingEntry> m_workingEntries;
    NumstatMap m_stagedNumstat;
    NumstatMap m_unstagedNumstat;
    std::optional<std::string> m_upstreamName;
    bool m_upstreamKnown = false;
    std::int64_t m_aheadCount = 0;
    std::int64_t m_behindCount = 0;
    bool m_hasRemote = false;
    std::optional<std::string> m_remoteWebURL;
    std::optional<SourceControlOperation> m_activeOperation;
    std::vector<GitCommit> m_commits;
    bool m_hasMoreCommits = false;
    bool m_isLoadingCommits = false;
    std::map<std::string, std::vector<GitCommitFile>> m_commitFiles;
    std::optional<std::set<std::string>> m_unpushedSHAs;
    bool m_isRunningCommitAction = false;
    std::int64_t m_loadGeneration = 0;
    std::int64_t m_historyGeneration = 0;
};

} // namespace kelvra
