#include "Crew/CrewWorktrees.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "Crew/CrewNaming.h"
#include "Crew/LineBreaks.h"
#include "Crew/SerialGate.h"
#include "Git/GitRepositoryFiles.h"
#include "Git/GitRunner.h"
#include "Git/GitText.h"
#include "Git/ProjectWorktreeCreator.h"
#include "Git/WorktreeInclude.h"
#include "Race/RaceGit.h"

namespace kelvra {

namespace fs = std::filesystem;

// Every awaited task is made in a statement of its own and awaited by name: GCC 12 mishandles
// temporaries (argument copies, lambdas) that live across a co_await in the same expression.

namespace {

constexpr std::string_view kHeadHeader = "# branch.oid ";
constexpr std::string_view kHeadsPrefix = "refs/heads/";

std::string answerOf(const GitRunner::Output& output) {
    return std::string(GitText::trimmed(output.standardOutput));
}

bool existsAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The local branches under `prefix` ("kelvra/"), as full short names ("kelvra/luca"); empty
// when git fails.
QCoro::Task<std::set<std::string>> branchesUnder(std::string prefix, std::string repoRoot) {
    if (prefix.ends_with('/'))
        prefix.pop_back();
    // lstrip rather than short: a tag of the same name must not turn the answer into "heads/…".
    auto run = GitRunner::git({"for-each-ref", "--format=%(refname:lstrip=2)", "refs/heads/" + prefix}, repoRoot);
    const GitRunner::Output output = co_await run;
    std::set<std::string> branches;
    if (output.succeeded())
        for (std::string_view line : LineBreaks::nonEmptyLines(output.standardOutput))
            branches.emplace(line);
    co_return branches;
}

// The common git folder git named, relative answers taken from `directory`, without "." and ".."
// components or a trailing separator.
fs::path commonDirectoryOf(std::string_view answer, const std::string& directory) {
    fs::path common(answer);
    if (common.is_relative())
        common = fs::path(directory) / common;
    common = common.lexically_normal();
    return common.filename().empty() ? common.parent_path() : common;
}

// The main checkout holds the common folder as its ".git"; otherwise git's top level is the root.
std::string repoRootOf(const fs::path& commonDirectory, std::string_view topLevel) {
    return commonDirectory.filename() == ".git" ? commonDirectory.parent_path().string() : std::string(topLevel);
}

std::vector<std::string> entryNames(const fs::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Compares two items: files byte for byte, folders by their names and then each item, links by
// their targets. One comparison reuses its two read buffers for every file it reads.
class TreeComparison final {
public:
    bool same(const fs::path& a, const fs::path& b) {
        std::error_code errorA, errorB;
        const fs::file_status statusA = fs::symlink_status(a, errorA), statusB = fs::symlink_status(b, errorB);
        if (errorA || errorB || statusA.type() != statusB.type())
            return false;
        switch (statusA.type()) {
        case fs::file_type::regular:
            return sameBytes(a, b);
        case fs::file_type::symlink:
            return fs::read_symlink(a, errorA) == fs::read_symlink(b, errorB) && !errorA && !errorB;
        case fs::file_type::directory: {
            const std::vector<std::string> names = entryNames(a, errorA);
            if (errorA || names != entryNames(b, errorB) || errorB)
                return false;
            return std::all_of(names.begin(), names.end(),
                               [&](const std::string& name) { return same(a / name, b / name); });
        }
        default:
            return false;
        }
    }

private:
    static constexpr std::streamsize kChunk = 1 << 20;

    bool sameBytes(const fs::path& a, const fs::path& b) {
        std::error_code errorA, errorB;
        const auto sizeA = fs::file_size(a, errorA);
        const auto sizeB = fs::file_size(b, errorB);
        if (errorA || errorB || sizeA != sizeB)
            return false;
        std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
        if (!first || !second)
            return false;
        while (first && second) {
            first.read(m_left.get(), kChunk);
            second.read(m_right.get(), kChunk);
            if (first.gcount() != second.gcount() ||
                std::memcmp(m_left.get(), m_right.get(), std::size_t(first.gcount())) != 0)
                return false;
        }
        return first.eof() && second.eof();
    }

    std::unique_ptr<char[]> m_left{new char[kChunk]};
    std::unique_ptr<char[]> m_right{new char[kChunk]};
};

} // namespace

SerialGate& CrewWorktrees::gate() {
    static SerialGate shared;
    return shared;
}

QCoro::Task<CrewWorktrees::CreateResult> CrewWorktrees::create(std::string baseDirectory, std::string name) {
    auto job = gate().run([baseDirectory = std::move(baseDirectory), name = std::move(name)] {
        return createLocked(baseDirectory, name);
    });
    co_return co_await job;
}

QCoro::Task<CrewWorktrees::Disposal> CrewWorktrees::disposeIfPristine(CrewWorktree worktree) {
    auto job = gate().run([worktree = std::move(worktree)]() -> QCoro::Task<Disposal> {
        auto pristine = isPristine(worktree);
        if (!co_await pristine)
            co_return Disposal::kept;
        auto removal = GitRunner::git({"worktree", "remove", worktree.path}, worktree.repoRoot);
        if (!(co_await removal).succeeded())
            co_return Disposal::kept;
        // Deleted only while it still points at the base commit: a branch that moved carries work
        // of its own and stays. One git run checks and deletes.
        auto deletion =
            GitRunner::git({"update-ref", "-d", "refs/heads/" + worktree.branch, worktree.baseCommit}, worktree.repoRoot);
        co_await deletion;
        co_return Disposal::removed;
    });
    co_return co_await job;
}

QCoro::Task<bool> CrewWorktrees::isPristine(CrewWorktree worktree) {
    if (!existsAt(worktree.path))
        co_return false;
    // Version 2 also names the checked-out commit, so one git run answers both questions.
    auto statusRun = GitRunner::git(
        {"status", "--porcelain=v2", "--branch", "--untracked-files=normal", "--ignored"}, worktree.path);
    const GitRunner::Output status = co_await statusRun;
    if (!status.succeeded())
        co_return false;

    // Only ignored entries may show, and only copies of listed ones ("! .env", "! secrets/").
    std::vector<std::string> copies;
    std::optional<std::set<std::string>> listed;
    bool onBaseCommit = false;
    for (std::string_view line : LineBreaks::nonEmptyLines(status.standardOutput)) {
        if (line.starts_with("# ")) {
            if (line.starts_with(kHeadHeader))
                onBaseCommit = line.substr(kHeadHeader.size()) == worktree.baseCommit;
            continue;
        }
        if (!line.starts_with("! "))
            co_return false;
        std::string path(line.substr(2));
        if (path.ends_with('/'))
            path.pop_back();
        if (path.starts_with('"'))
            co_return false;
        if (!listed) {
            const std::vector<std::string> entries = WorktreeInclude::entries(worktree.repoRoot);
            listed.emplace(entries.begin(), entries.end());
        }
        if (!listed->contains(path))
            co_return false;
        copies.push_back(std::move(path));
    }
    if (!copies.empty()) {
        QFuture<bool> unchanged = QtConcurrent::run([worktree, copies] {
            TreeComparison comparison;
            return std::all_of(copies.begin(), copies.end(), [&](const std::string& path) {
                return comparison.same(fs::path(worktree.repoRoot) / path, fs::path(worktree.path) / path);
            });
        });
        if (!co_await unchanged)
            co_return false;
    }
    co_return onBaseCommit;
}

QCoro::Task<CrewWorktrees::CreateResult> CrewWorktrees::createLocked(std::string baseDirectory, std::string name) {
    auto resolving = resolveOrigin(baseDirectory);
    const std::variant<Origin, CreateError> resolved = co_await resolving;
    if (const auto* error = std::get_if<CreateError>(&resolved))
        co_return *error;
    const Origin origin = std::get<Origin>(resolved);

    // Both stay done even when the creation fails later.
    ProjectWorktreeCreator::ensureExcludedIn(origin.commonDirectory);
    WorktreeInclude::ensureDefaultFile(origin.repoRoot);

    const std::string base = CrewNaming::folderName(name);
    const fs::path folder = fs::path(origin.repoRoot) / kFolder;
    std::string leaf = base;
    for (int number = 2; origin.crewBranches.contains(kBranchPrefix + leaf) || existsAt(folder / leaf); ++number)
        leaf = base + "-" + std::to_string(number);
    const std::string path = (folder / leaf).string();
    const std::string branch = kBranchPrefix + leaf;

    // Which listed entries are ignored does not depend on the new worktree: ask while git adds it.
    auto resolvingCopies = WorktreeInclude::resolveCopyPaths(origin.repoRoot, WorktreeInclude::entries(origin.repoRoot));
    std::optional<std::string> failure;
    try {
        auto adding = RaceGit::addWorktree(origin.repoRoot, path, branch, origin.baseCommit);
        co_await adding;
    } catch (const RaceGit::Failure& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const std::vector<std::string> copyPaths = co_await resolvingCopies;
    if (failure)
        co_return CreateError::failed(*failure);

    if (!copyPaths.empty()) {
        QFuture<int> copying = QtConcurrent::run([root = origin.repoRoot, path, copyPaths] {
            return WorktreeInclude::copy(root, path, copyPaths);
        });
        co_await copying;
    }
    co_return CrewWorktree{origin.repoRoot, path, branch, origin.baseCommit};
}

QCoro::Task<std::variant<CrewWorktrees::Origin, CrewWorktrees::CreateError>>
CrewWorktrees::resolveOrigin(std::string directory) {
    std::error_code error;
    if (!fs::is_directory(directory, error))
        co_return CreateError::notARepository();

    // The repository's own files answer in the usual layout without starting git.
    QFuture<std::optional<Origin>> reading = QtConcurrent::run([directory]() -> std::optional<Origin> {
        const auto found = GitRepositoryFiles::find(directory);
        if (!found)
            return std::nullopt;
        auto head = GitRepositoryFiles::headCommit(*found);
        auto branches = GitRepositoryFiles::branchesUnder(*found, kBranchPrefix);
        if (!head || !branches)
            return std::nullopt;
        return Origin{repoRootOf(found->commonDirectory, found->topLevel.string()), std::move(*head),
                      found->commonDirectory, std::move(*branches)};
    });
    if (std::optional<Origin> read = co_await reading)
        co_return std::move(*read);

    // Otherwise one git run answers all four questions in the usual case (the crew branches come
    // last, as full ref names); when it fails they are asked one at a time, so that each failure
    // keeps its own meaning.
    auto allRun = GitRunner::git({"rev-parse", "--git-common-dir", "--show-toplevel", "HEAD^{commit}",
                                  "--symbolic-full-name", "--branches=" + std::string(kBranchPrefix) + "*"},
                                 directory);
    const GitRunner::Output all = co_await allRun;
    if (const auto lines = LineBreaks::nonEmptyLines(all.standardOutput); all.succeeded() && lines.size() >= 3) {
        const fs::path common = commonDirectoryOf(GitText::trimmed(lines[0]), directory);
        std::set<std::string> branches;
        for (auto line = lines.begin() + 3; line != lines.end(); ++line)
            if (line->starts_with(kHeadsPrefix))
                branches.emplace(line->substr(kHeadsPrefix.size()));
        co_return Origin{repoRootOf(common, GitText::trimmed(lines[1])), std::string(GitText::trimmed(lines[2])),
                         common, std::move(branches)};
    }

    auto commonRun = GitRunner::git({"rev-parse", "--git-common-dir"}, directory);
    const GitRunner::Output common = co_await commonRun;
    if (!common.succeeded() || answerOf(common).empty())
        co_return CreateError::notARepository();
    const fs::path commonDirectory = commonDirectoryOf(answerOf(common), directory);
    std::string topLevel;
    if (commonDirectory.filename() != ".git") {
        auto topLevelRun = GitRunner::git({"rev-parse", "--show-toplevel"}, directory);
        const GitRunner::Output shown = co_await topLevelRun;
        if (!shown.succeeded() || answerOf(shown).empty())
            co_return CreateError::notARepository();
        topLevel = answerOf(shown);
    }

    auto headRun = GitRunner::git({"rev-parse", "--verify", "HEAD^{commit}"}, directory);
    const GitRunner::Output head = co_await headRun;
    if (!head.succeeded() || answerOf(head).empty())
        co_return CreateError::failed(kNoCommitMessage);
    const std::string repoRoot = repoRootOf(commonDirectory, topLevel);
    auto listing = branchesUnder(kBranchPrefix, repoRoot);
    std::set<std::string> branches = co_await listing;
    co_return Origin{repoRoot, answerOf(head), commonDirectory, std::move(branches)};
}

} // namespace kelvra
