#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Workspaces/ProcFiles.h"

namespace kelvra {

// Reads the CPU time and memory of processes from /proc: the host statistics' source. Plain
// functions without state; ProcessTreeSampler keeps descriptors between the samples of a tree.
//
// What stands for what:
// - children: /proc/<pid>/task/*/children; where the kernel has no such files, a scan of the
//   parent ids in /proc/*/stat. Walking the tree reads two files per process of the tree; one
//   scan reads one per process of the machine, which costs more unless nearly every process on
//   the machine belongs to the application;
// - CPU seconds: utime + stime of /proc/<pid>/stat over the clock tick (sysconf(_SC_CLK_TCK));
// - footprint: the resident size (the rss field of /proc/<pid>/stat). It is the kernel's quick
//   reading of its per-CPU memory counters, which may lag the exact sum statm and ps give by a
//   few hundred kB a process (about 140 kB for a sleep on a kernel 6.18 of 8 processors); one
//   more read per process for statm would cost about half the budget of a sample again.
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
// proportional figure falls back to the resident size where smaps_rollup cannot be read. The
// resident size is `stat`'s rss field, read with the process's times from the one file: the
// kernel's quick sum of its per-CPU counters, within a few hundred kB of `statm`'s exact one,
// where reading `statm` too would put a 300-process sample over its 3 ms.
enum class Footprint { proportional, resident };

// The figures of one process; none when it is gone or its accounting cannot be read.
std::optional<ProcessSample> processSample(pid_t pid, Footprint footprint = Footprint::resident);
// The application's own CPU seconds (live and finished threads) from getrusage.
std::optional<double> cpuTimeSeconds();
// The direct children of a process; empty when there are none or they cannot be listed.
std::vector<pid_t> childPIDs(pid_t pid);
// Every descendant at any depth, without the process itself, each once.
std::vector<pid_t> descendantPIDs(pid_t root);
// The machine's physical memory (sysconf); 0 when unknown.
std::uint64_t physicalMemoryBytes();
// The footprint of the process whose /proc/<pid>/stat read `stat` (the resident size it holds,
// or the proportional set size read from `dir`, "/proc/<pid>" or "/proc/self").
std::uint64_t footprintBytes(const char* dir, const ProcFiles::Stat& stat, Footprint footprint);
// Parent ids of every process, from one pass over /proc/*/stat: for kernels without children
// files.
std::unordered_multimap<pid_t, pid_t> childrenByParent();
std::vector<pid_t> childrenIn(const std::unordered_multimap<pid_t, pid_t>& childrenByParent, pid_t pid);

} // namespace HostProcessStats
} // namespace kelvra
