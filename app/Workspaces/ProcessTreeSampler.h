#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Workspaces/HostProcessStats.h"

namespace kelvra {

// Samples the CPU time and footprint of a process tree again and again, as the host statistics
// monitor does every 2 s on the main thread. Opening a /proc file costs several times what
// reading it does, so each process's `stat` file and its main task's children file stay open
// from one sample to the next and are read again at offset 0.
//
// A descriptor stays bound to the process it was opened for: once that process is reaped, reads
// fail (ESRCH) even when its number has gone to a new process, which is then opened afresh; a
// reused number is never read as the old process. Descriptors of processes a sample no longer
// finds in the tree are closed by that sample; at most `descriptorLimit` are kept, and processes
// beyond it are read by opening and closing their files. The tasks of a multi-threaded process
// other than its main one are listed and read anew each time. Main thread only; owned by the
// monitor (or a benchmark).
class ProcessTreeSampler final {
public:
    // A quarter of the descriptors the process may open, and no more than 4096.
    static std::size_t defaultDescriptorLimit();

    explicit ProcessTreeSampler(std::size_t descriptorLimit = defaultDescriptorLimit());
    ~ProcessTreeSampler();
    ProcessTreeSampler(const ProcessTreeSampler&) = delete;
    ProcessTreeSampler& operator=(const ProcessTreeSampler&) = delete;

    // `root` and all its descendants; none when the root's figures cannot be read. For the
    // application itself (the default), a /proc of another pid namespace falls back on getrusage
    // and /proc/self. A descendant whose figures cannot be read (it just exited) is left out.
    std::optional<HostProcessStats::TreeSample>
    sample(HostProcessStats::Footprint footprint = HostProcessStats::Footprint::resident);
    std::optional<HostProcessStats::TreeSample> sample(pid_t root, HostProcessStats::Footprint footprint);

    // Closes every descriptor kept (a monitor that stops).
    void release();
    std::size_t heldDescriptors() const { return m_held; }

private:
    struct Process {
        int stat = -1;
        int children = -1; // of the main task
        std::uint64_t seen = 0; // the sample that last found it in the tree
    };

    // The process's stat, read through its kept descriptor (opened now when there is room); a
    // process found gone is read once more by number, as the new process that holds it now.
    std::optional<ProcFiles::Stat> readStat(pid_t pid, Process& process);
    void appendChildren(pid_t pid, Process& process, long threads, std::vector<pid_t>& out);
    int open(const char* path);
    void close(Process& process);

    std::size_t m_limit;
    std::size_t m_held = 0;
    std::uint64_t m_sample = 0;
    std::unordered_map<pid_t, Process> m_processes;
};

} // namespace kelvra
