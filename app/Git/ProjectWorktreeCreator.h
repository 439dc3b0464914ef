#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

namespace kelvra {

// Project worktrees live in the repository's own ".worktree" folder. This keeps that folder out
// of git's view for every feature that adds worktrees there (project worktrees, crew workers,
// races).
class ProjectWorktreeCreator final {
public:
    ProjectWorktreeCreator() = delete;

    static constexpr const char* kExcludeLine = ".worktree/";

    // Makes sure the exclude file of the repository's common git folder (shared by all its
    // worktrees) holds ".worktree/" (or ".worktree"), appending the line when it is missing.
    // Never fails: a git, read or write problem leaves the file as it was.
    static QCoro::Task<void> ensureExcluded(std::string repoRoot);
    // The same for a repository whose common git folder is already known.
    static void ensureExcludedIn(const std::filesystem::path& commonDirectory);
};

} // namespace kelvra
