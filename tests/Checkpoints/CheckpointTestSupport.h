#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra::checkpoints_test {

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

    // The subcommand of a traced command.
    static std::string subcommand(const std::vector<std::string>& command);

private:
    struct Event {
        bool isStart = true;
        std::vector<std::string> command;
    };
    std::vector<Event> events() const;

    test::TempDir m_dir;
    std::filesystem::path m_file;
    test::ScopedEnv m_env;
};

// Re-creates the fixture's repository with SHA-256 object ids (it must have no commits yet).
void useSha256ObjectFormat(const test::GitRepoFixture& repo);

// git's standard output, trimmed of the final line feed.
std::string gitLine(const test::GitRepoFixture& repo, const std::vector<std::string>& arguments);

} // namespace kelvra::checkpoints_test
