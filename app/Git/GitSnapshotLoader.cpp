#include "Git/GitSnapshotLoader.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <type_traits>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include "Git/CommitMenuLogic.h"
#include "Git/GitDiffArguments.h"
#include "Git/GitRemoteURL.h"
#include "Git/GitRunner.h"
#include "Git/GitStatusParser.h"
#include "Git/GitText.h"
#include "Git/GitWorkingStatusParser.h"
#include "Git/UnifiedDiffParser.h"
#include "core/DataPaths.h"
#include "core/Utf8.h"

namespace kelvra::GitSnapshotLoader {

namespace {

std::string trimmed(std::string_view text) {
    return std::string(GitText::trimmed(text));
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    for (const auto line : GitText::split(text, "\n", false))
        result.emplace_back(line);
    return result;
}

GitRunner::Output git(const std::string& repo, std::vector<std::string> arguments) {
    return GitRunner::gitBlocking(std::move(arguments), repo);
}

// The branch of a repository whose HEAD names a branch without any commit yet, or none.
std::optional<std::string> unbornBranch(const std::string& repo) {
    const auto symbolic = git(repo, {"symbolic-ref", "--quiet", "--short", "HEAD"});
    if (!symbolic.succeeded())
        return std::nullopt;
    if (git(repo, {"rev-parse", "--verify", "--quiet", "HEAD"}).succeeded())
        return std::nullopt;
    return trimmed(symbolic.standardOutput);
}

// Starts work on the process runner's pool, whose threads are meant to wait on children. The
// load itself usually holds a thread of that pool; it cannot starve it, because waiting on the
// result of work that no thread has taken yet runs that work on the waiting thread (a QFuture
// takes its task back from the pool). The work owns what it uses: a QFuture does not wait for
// its task when it is destroyed.
template <typename Work> QFuture<std::invoke_result_t<Work>> alongside(Work work) {
    return QtConcurrent::run(&ProcessRunner::workerPool(), std::move(work));
}

struct WorkingState {
    std::vector<FileDiff> previews; // the untracked files, in git's order
    std::vector<GitWorkingEntry> entries;
};

struct RemoteState {
    bool hasRemote = false;
    std::optional<std::string> webURL;
};

RemoteState remoteState(const std::string& repo) {
    RemoteState state;
    state.hasRemote = !trimmed(git(repo, {"remote"}).standardOutput).empty();
    if (state.hasRemote) {
        const auto origin = git(repo, {"remote", "get-url", "origin"});
        if (origin.succeeded())
            state.webURL = GitRemoteURL::web(trimmed(origin.standardOutput));
    }
    return state;
}

struct UpstreamState {
    std::optional<std::string> name; // none without an upstream
    std::int64_t behind = 0;
    std::int64_t ahead = 0;
};

UpstreamState upstreamState(const std::string& repo) {
    UpstreamState state;
    const auto upstream = git(repo, {"rev-parse", "--abbrev-ref", "@{upstream}"});
    if (!upstream.succeeded())
        return state;
    state.name = trimmed(upstream.standardOutput);
    const auto counted =
        trimmed(git(repo, {"rev-list", "--left-right", "--count", "@{upstream}...HEAD"}).standardOutput);
    const auto pieces = GitText::split(counted, "\t", false);
    if (pieces.size() == 2) {
        state.behind = std::max<std::int64_t>(0, GitText::decimalInteger(pieces[0]).value_or(0));
        state.ahead = std::max<std::int64_t>(0, GitText::decimalInteger(pieces[1]).value_or(0));
    }
    return state;
}

std::optional<std::string> pullRequestURL(const std::string& repo) {
    const auto gh = GitRunner::ghExecutable();
    if (!gh)
        return std::nullopt;
    const auto output = GitRunner::runBlocking(
        {*gh, {"pr", "view", "--json", "url"}, repo, {}, std::nullopt, GitRunner::kDefaultTimeout});
    if (!output.succeeded())
        return std::nullopt;
    const auto json = nlohmann::json::parse(output.standardOutput, nullptr, false);
    if (json.is_object() && json.contains("url") && json["url"].is_string())
        return json["url"].get<std::string>();
    return std::nullopt;
}

} // namespace

GitReviewSnapshot load(const std::string& repo, const DiffMode& mode) {
    GitReviewSnapshot snapshot;

    // 1. The branch. A branch without commits is still a repository: its staged and untracked
    // files are compared with the empty tree so the first commit can be made from them.
    std::string headBase = "HEAD";
    const auto head = git(repo, {"rev-parse", "--abbrev-ref", "HEAD"});
    if (head.succeeded()) {
        snapshot.branch = trimmed(head.standardOutput);
    } else if (auto unborn = unbornBranch(repo)) {
        snapshot.branch = std::move(*unborn);
        headBase = CommitMenuLogic::kEmptyTreeId;
    } else {
        snapshot.error = "Not a Git repository: " + repo;
        return snapshot;
    }

    // 2. Local branches.
    snapshot.branches = lines(git(repo, {"branch", "--format=%(refname:short)"}).standardOutput);
    const auto hasBranch = [&](const char* name) {
        return std::find(snapshot.branches.begin(), snapshot.branches.end(), name) != snapshot.branches.end();
    };
    if (hasBranch("main"))
        snapshot.mainBranch = "main";
    else if (hasBranch("master"))
        snapshot.mainBranch = "master";

    // 3. The comparison base.
    std::vector<std::string> diffArguments, countArguments;
    switch (mode.kind()) {
    case DiffMode::Kind::mainBranch:
    case DiffMode::Kind::otherBranch: {
        const auto mergeBase = git(repo, {"merge-base", "--end-of-options", "HEAD", mode.value()});
        if (!mergeBase.succeeded()) {
            GitReviewSnapshot failed;
            failed.branch = snapshot.branch;
            failed.branches = snapshot.branches;
            failed.mainBranch = snapshot.mainBranch;
            failed.error = "No merge base with " + mode.value();
            return failed;
        }
        const auto base = trimmed(mergeBase.standardOutput);
        diffArguments = GitDiffArguments::patch({base});
        countArguments = GitDiffArguments::numstat({base});
        break;
    }
    case DiffMode::Kind::head:
        diffArguments = GitDiffArguments::patch({headBase});
        countArguments = GitDiffArguments::numstat({headBase});
        break;
    case DiffMode::Kind::commit: {
        const bool isRoot =
            !git(repo, {"rev-parse", "--verify", "--quiet", "--end-of-options", mode.value() + "^"})
                 .succeeded();
        diffArguments = CommitMenuLogic::showChangesArguments(mode.value(), isRoot, false);
        countArguments = CommitMenuLogic::showChangesArguments(mode.value(), isRoot, true);
        break;
    }
    }

    // 4-12. Everything else depends only on the base: each chain of dependent commands runs on
    // a pool thread of its own, and the results are combined in the fixed order below.
    const bool previewsUntracked = mode.kind() != DiffMode::Kind::commit;
    auto diff = alongside([repo, diffArguments] {
        return UnifiedDiffParser::parseOwned(git(repo, diffArguments).standardOutput);
    });
    auto counts = alongside([repo, countArguments] {
        return GitNumstatParser::parse(git(repo, countArguments).standardOutput);
    });
    auto working = alongside([repo, previewsUntracked] {
        const auto status = git(repo, {"status", "--porcelain", "-z"}).standardOutput;
        WorkingState state;
        if (previewsUntracked)
            for (const auto& entry : GitStatusParser::parse(status))
                if (entry.status.kind() == GitFileStatus::Kind::untracked)
                    state.previews.push_back(untrackedPreview(entry.path, repo));
        state.entries = GitWorkingStatusParser::parse(status);
        return state;
    });
    auto staged = alongside([repo] {
        return GitNumstatParser::parse(git(repo, {"diff", "--cached", "--numstat"}).standardOutput);
    });
    auto unstaged = alongside([repo] {
        return GitNumstatParser::parse(git(repo, {"diff", "--numstat"}).standardOutput);
    });
    auto remote = alongside([repo] { return remoteState(repo); });
    auto upstream = alongside([repo] { return upstreamState(repo); });
    auto pullRequest = alongside([repo] { return pullRequestURL(repo); });
    const auto stashes = lines(git(repo, {"stash", "list", "--format=%gd"}).standardOutput);

    // The diff, with git's own line counts where it has them.
    snapshot.files = diff.takeResult();
    const auto counted = counts.takeResult();
    for (auto& file : snapshot.files) {
        if (const auto found = counted.find(file.path); found != counted.end()) {
            file.additions = found->second.additions;
            file.deletions = found->second.deletions;
        }
    }

    // Working state, with the untracked files' previews after the diff in git's order.
    auto state = working.takeResult();
    std::move(state.previews.begin(), state.previews.end(), std::back_inserter(snapshot.files));
    snapshot.workingEntries = std::move(state.entries);

    snapshot.stagedNumstat = staged.takeResult();
    snapshot.unstagedNumstat = unstaged.takeResult();

    const auto remotes = remote.takeResult();
    snapshot.hasRemote = remotes.hasRemote;
    snapshot.remoteWebURL = remotes.webURL;

    const auto tracking = upstream.takeResult();
    snapshot.hasUpstream = tracking.name.has_value();
    snapshot.upstreamName = tracking.name;
    snapshot.behind = tracking.behind;
    snapshot.unpushedCommits = tracking.ahead;

    snapshot.prURL = pullRequest.takeResult();
    snapshot.stashCount = static_cast<std::int64_t>(stashes.size());
    return snapshot;
}

FileDiff untrackedPreview(const std::string& path, const std::string& repo) {
    FileDiff preview;
    preview.path = path;
    preview.status = GitFileStatus::untracked();
    const std::filesystem::path file = std::filesystem::path(repo) / path;
    const auto data = DataPaths::readBounded(file, kPreviewMaxBytes);
    if (!data) {
        std::error_code error;
        preview.isLarge = std::filesystem::exists(std::filesystem::symlink_status(file, error));
        return preview;
    }
    if (std::string_view(*data).substr(0, kPreviewBinaryScanBytes).find('\0') != std::string_view::npos) {
        preview.isBinary = true;
        return preview;
    }

    // The lines share the decoded text.
    const auto buffer = std::make_shared<const std::string>(toValidUtf8(*data));
    const std::string_view text = *buffer;
    std::vector<std::string_view> pieces;
    std::size_t position = 0;
    while (true) {
        const auto end = text.find('\n', position);
        pieces.push_back(
            text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position));
        if (end == std::string_view::npos)
            break;
        position = end + 1;
    }
    const std::size_t n = pieces.size();
    std::size_t taken = std::min(n, kPreviewMaxLines);
    if (taken > 0 && pieces[taken - 1].empty())
        --taken;

    DiffHunk hunk;
    hunk.oldStart = 0;
    hunk.oldCount = 0;
    hunk.newStart = 1;
    hunk.header = "@@ new file @@";
    hunk.lines.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        const auto cut = GitText::cutToCharacters(pieces[i], kPreviewMaxLineCharacters);
        hunk.lines.emplace_back(DiffLineType::add, std::nullopt, static_cast<std::int64_t>(i + 1),
                                DiffText(buffer, cut.value_or(pieces[i])));
    }
    hunk.newCount = static_cast<std::int64_t>(taken);
    preview.hunks.push_back(std::move(hunk));
    preview.additions = static_cast<std::int64_t>(std::max(n - 1, taken));
    preview.isLarge = n > kPreviewMaxLines;
    return preview;
}

} // namespace kelvra::GitSnapshotLoader
