#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvra {

// Reads the CPU time and memory of the application's process tree from /proc: the host statistics
// monitor's only source. Plain functions without state beyond what the kernel offers once.
//
// What stands for what:
// - children: /proc/<pid>/task/*/children; where the kernel has no such files, a scan of the
//   parent ids in /proc/*/stat. Walking the tree reads two files per process of the tree; one
//   scan reads one per process of the machine, which costs more unless nearly every process on
//   the machine belongs to the application;
// - CPU seconds: utime + stime of /proc/<pid>/stat over the clock tick (sysconf(_SC_CLK_TCK));
// - footprint: the resident size (the rss field of /proc/<pid>/stat, the figure statm gives too).
//   The proportional set size (Pss of /proc/<pid>/smaps_rollup), which counts pages the tree
//   shares once, costs one more read and a walk of the page tables per process: about ten times
//   the budget of a sample of 300 processes on the main thread. It remains to compare with;
// - the application itself, when /proc/<getpid()> cannot be read (a /proc of another pid
//   namespace): getrusage for its CPU time and /proc/self for its footprint.
namespace HostProcessStats {

struct ProcessSample final {
    double cpuSeconds = 0;
    std::uint64_t footprintBytes = 0;
};

struct TreeSample final {
    double cpuSeconds = 0;
    std::uint64_t footprintBytes = 0;
    int processCount = 0;
};

// How a process's footprint is measured; resident unless a caller (the benchmark) compares. A
// proportional figure falls back to the resident size where smaps_rollup cannot be read.
enum class Footprint { proportional, resident };

// The figures of one process; none when it is gone or its accounting cannot be read.
std::optional<ProcessSample> processSample(pid_t pid, Footprint footprint = Footprint::resident);
// The application's own CPU seconds (live and finished threads) from getrusage.
std::optional<double> cpuTimeSeconds();
// The direct children of a process; empty when there are none or they cannot be listed.
std::vector<pid_t> childPIDs(pid_t pid);
// Every descendant at any depth, without the process itself, each once.
std::vector<pid_t> descendantPIDs(pid_t root);
// The application and all its descendants; none when the application's own figures cannot be
// read. A descendant whose figures cannot be read (it just exited) is left out of the sums.
std::optional<TreeSample> treeSample(Footprint footprint = Footprint::resident);
// The machine's physical memory (sysconf); 0 when unknown.
std::uint64_t physicalMemoryBytes();
// The same for the tree below `root` (the benchmark's own tree).
std::optional<TreeSample> treeSample(pid_t root, Footprint footprint = Footprint::resident);

} // namespace HostProcessStats
} // namespace kelvra
