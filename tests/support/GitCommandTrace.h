#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kelvra::test {

// The git commands this process ran, read back from git's own event trace: only those with
// the runner's fixed configuration in front (git's internal children have none), without it.
class GitCommandTrace final {
public:
    GitCommandTrace();

    // Every command in the order it started.
    std::vector<std::vector<std::string>> commands() const;
    // Those whose subcommand (first word after any "-c" pairs) is one of `subcommands`.
    std::vector<std::vector<std::string>> commands(const std::set<std::string>& subcommands) const;
    // Whether the first run of `first` had exited before the first run of `second` started.
    bool exitedBeforeStart(const std::vector<std::string>& first, const std::vector<std::string>& second) const;
    // Whether a run of `command` has exited.
    bool hasExited(const std::vector<std::string>& command) const;
    // Where the n-th (from 0) start or exit of `command` is among all events, in time order;
    // none when there is no such event.
    std::optional<std::size_t> startAt(const std::vector<std::string>& command, std::size_t n = 0) const;
    std::optional<std::size_t> exitAt(const std::vector<std::string>& command, std::size_t n = 0) const;

    // The subcommand of a traced command.
    static std::string subcommand(const std::vector<std::string>& command);

private:
    struct Event {
        bool isStart = true;
        std::vector<std::string> command;
    };
    std::vector<Event> events() const;
    std::optional<std::size_t> eventAt(bool start, const std::vector<std::string>& command, std::size_t n) const;

    TempDir m_dir;
    std::filesystem::path m_file;
    ScopedEnv m_env;
};

} // namespace kelvra::test
