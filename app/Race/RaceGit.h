#pragma once

#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace kelvra {

// The git operations of races (and of crew workers' worktrees). Every run goes through the git
// runner with its fixed options, in the given folder, with a 60-second time-out. Operations throw
// RaceGit::Failure, whose message is shown to the user unchanged.
class RaceGit final {
public:
    RaceGit() = delete;

    // A failed git run: git's own words where it printed any, else the operation's fallback text.
    class Failure final : public std::runtime_error {
    public:
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
    };

    // Creates the branch `branch` at commit `at`, without upstream, checked out in a new worktree
    // at `path`. Throws Failure when git refuses.
    static QCoro::Task<void> addWorktree(std::string repoRoot, std::string path, std::string branch, std::string at);
};

} // namespace kelvra
