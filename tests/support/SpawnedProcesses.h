#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvra::test {

// Real processes a test (or a benchmark) starts as its direct children, with standard input and
// output on /dev/null. Every process is ended by its own id: end() and the destructor kill the
// descendants of each child found in /proc first, deepest first, then the child itself, which
// they reap. Never a process group or a name.
class SpawnedProcesses final {
public:
    SpawnedProcesses() = default;
    ~SpawnedProcesses();
    SpawnedProcesses(const SpawnedProcesses&) = delete;
    SpawnedProcesses& operator=(const SpawnedProcesses&) = delete;

    // argv[0] is a path; throws std::runtime_error when it cannot start.
    pid_t spawn(const std::vector<std::string>& argv);
    // `/bin/sh -c script`.
    pid_t shell(const std::string& script) { return spawn({"/bin/sh", "-c", script}); }
    // Ends the child and everything below it, and reaps the child.
    void end(pid_t child);

    // The direct children of `pid`, from a scan of the parent ids in /proc/*/stat.
    static std::vector<pid_t> childrenOf(pid_t pid);
    // All descendants of `pid`, parents before their children.
    static std::vector<pid_t> descendantsOf(pid_t pid);
    // User plus system CPU seconds of one process from /proc/<pid>/stat; -1 when unreadable.
    static double cpuSeconds(pid_t pid);

private:
    std::vector<pid_t> m_children;
};

} // namespace kelvra::test
