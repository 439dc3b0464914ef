#include "Git/GitSnapshotLoader.h"

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "Git/CommitMenuLogic.h"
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
        diffArguments = {"diff", "--no-color", base};
        countArguments = {"diff", "--numstat", base};
        break;
    }
    case DiffMode::Kind::head:
        diffArguments = {"diff", "--no-color", headBase};
        countArguments = {"diff", "--numstat", headBase};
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

    // 4-5. The diff, with git's own line counts where it has them.
    snapshot.files = UnifiedDiffParser::parseOwned(git(repo, diffArguments).standardOutput);
    const auto counts = GitNumstatParser::parse(git(repo, countArguments).standardOutput);
    for (auto& file : snapshot.files) {
        if (const auto found = counts.find(file.path); found != counts.end()) {
            file.additions = found->second.additions;
            file.deletions = found->second.deletions;
        }
    }

    // 6. Working state, and previews of untracked files.
    const auto status = git(repo, {"status", "--porcelain", "-z"}).standardOutput;
    if (mode.kind() != DiffMode::Kind::commit)
        for (const auto& entry : GitStatusParser::parse(status))
            if (entry.status.kind() == GitFileStatus::Kind::untracked)
                snapshot.files.push_back(untrackedPreview(entry.path, repo));
    snapshot.workingEntries = GitWorkingStatusParser::parse(status);

    // 7-8. Staged and unstaged line counts.
    snapshot.stagedNumstat =
        GitNumstatParser::parse(git(repo, {"diff", "--cached", "--numstat"}).standardOutput);
    snapshot.unstagedNumstat = GitNumstatParser::parse(git(repo, {"diff", "--numstat"}).standardOutput);

    // 9. Remotes.
    snapshot.hasRemote = !trimmed(git(repo, {"remote"}).standardOutput).empty();
    if (snapshot.hasRemote) {
        const auto origin = git(repo, {"remote", "get-url", "origin"});
        if (origin.succeeded())
            snapshot.remoteWebURL = GitRemoteURL::web(trimmed(origin.standardOutput));
    }

    // 10. Upstream and the distance to it.
    const auto upstream = git(repo, {"rev-parse", "--abbrev-ref", "@{upstream}"});
    if (upstream.succeeded()) {
        snapshot.hasUpstream = true;
        snapshot.upstreamName = trimmed(upstream.standardOutput);
        const auto counted =
            trimmed(git(repo, {"rev-list", "--left-right", "--count", "@{upstream}...HEAD"}).standardOutput);
        const auto pieces = GitText::split(counted, "\t", false);
        if (pieces.size() == 2) {
            snapshot.behind = std::max<std::int64_t>(0, GitText::decimalInteger(pieces[0]).value_or(0));
            snapshot.unpushedCommits =
                std::max<std::int64_t>(0, GitText::decimalInteger(pieces[1]).value_or(0));
        }
    }

    // 11. The open pull request of the branch.
    snapshot.prURL = pullRequestURL(repo);

    // 12. Stashes.
    snapshot.stashCount =
        static_cast<std::int64_t>(lines(git(repo, {"stash", "list", "--format=%gd"}).standardOutput).size());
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
        pieces.push_back(text.substr(position, end == std::string_view::npos ? std::string_view::npos
                                                                             : end - position));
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
