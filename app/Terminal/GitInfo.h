#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {

// The small git lookups that panes and many features share: the repository root of a folder,
// its current branch, its local branches. Each call runs /usr/bin/git to its end on the calling
// thread, so callers on the main thread hand it to a worker first. Stateless; safe on any thread.
class GitInfo final {
public:
    GitInfo() = delete;

    // A lookup that hangs (a network file system, a lock held by another git) is ended with its
    // whole process group after this long and counts as a failure.
    static constexpr std::chrono::seconds kTimeout{10};

    // git with exactly these arguments in `directory`: its standard output decoded as UTF-8 and
    // trimmed, or none when the folder does not exist, git cannot start, it fails, times out or
    // prints nothing.
    static std::optional<std::string> runGit(const std::vector<std::string>& arguments,
                                             const std::string& directory);

    // "rev-parse --show-toplevel".
    static std::optional<std::string> repositoryRoot(const std::string& directory);
    // "rev-parse --abbrev-ref HEAD": the branch name, "HEAD" when detached.
    static std::optional<std::string> currentBranch(const std::string& directory);
    // Local branch names in git's order; empty on any failure.
    static std::vector<std::string> localBranches(const std::string& directory);
};

} // namespace kelvra
