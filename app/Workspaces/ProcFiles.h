#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvra::ProcFiles {

// The files of /proc/<pid> the host statistics read, parsed without allocations: the sample runs
// on the main thread for every process of the tree. Shared by HostProcessStats and
// ProcessTreeSampler.

// /proc files are generated on read and may be longer than one buffer; `stat` never is, and
// smaps_rollup's Pss line comes within its first few hundred bytes.
constexpr std::size_t kReadLimit = 4096;
using Buffer = std::array<char, kReadLimit>;

// The start of an open /proc file, read from offset 0 (the kernel makes it anew for each read at
// 0, so a descriptor kept open reads current figures); none when the read fails, as it does with
// ESRCH once the process the file was opened for is gone.
std::optional<std::string_view> readAt(int fd, Buffer& buffer);
// The same after opening `path`, which is closed again.
std::optional<std::string_view> read(const char* path, Buffer& buffer);
// `/proc/<pid>` followed by `file` ("/stat").
const char* path(std::array<char, 96>& out, pid_t pid, const char* file);

// What the host statistics take from /proc/<pid>/stat.
struct Stat final {
    pid_t parent = 0;
    double cpuSeconds = 0; // utime + stime over the clock tick
    long threads = 0;
    std::uint64_t residentBytes = 0; // the rss field
};
std::optional<Stat> parseStat(std::string_view stat);

// The kB value of smaps_rollup's "Pss:" line, in bytes.
std::optional<std::uint64_t> parseProportionalBytes(std::string_view rollup);

// Appends the ids of a whitespace-separated list (a children file).
void appendPids(std::string_view text, std::vector<pid_t>& out);
bool parsePid(std::string_view text, pid_t& pid);

// Whether this kernel offers /proc/<pid>/task/<tid>/children (CONFIG_PROC_CHILDREN).
bool kernelListsChildren();

// Appends the ids listed by an open children file, which may be longer than one buffer (a parent
// of hundreds); false when it cannot be read.
bool appendChildrenAt(int fd, std::vector<pid_t>& children);
// Appends the children one task forked; false when its list cannot be opened.
bool appendTaskChildren(pid_t pid, pid_t tid, std::vector<pid_t>& children);
// Appends the children forked by every task of `pid` except `skip` (0: none); a multi-threaded
// parent (the application starts processes from worker threads) needs every task read.
void appendChildrenOfTasks(pid_t pid, pid_t skip, std::vector<pid_t>& children);

} // namespace kelvra::ProcFiles
