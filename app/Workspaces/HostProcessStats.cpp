#include "Workspaces/HostProcessStats.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kelvra::HostProcessStats {
namespace {

// /proc files are generated on read and may be longer than one buffer; `stat` never is, and
// smaps_rollup's Pss line comes within its first few hundred bytes.
constexpr std::size_t kReadLimit = 4096;

// The start of a /proc file, read with plain system calls: this runs for every process of the
// tree every two seconds on the main thread.
std::optional<std::string_view> readProcFile(const char* path, std::array<char, kReadLimit>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A short read is the end: these files are made whole on their first read, so asking again
    // for the end of the file would cost one more system call per process.
    std::size_t used = 0;
    while (used < buffer.size()) {
        const std::size_t room = buffer.size() - used;
        const ssize_t got = ::read(fd, buffer.data() + used, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += std::size_t(got);
        if (std::size_t(got) < room)
            break;
    }
    ::close(fd);
    if (used == 0)
        return std::nullopt;
    return std::string_view(buffer.data(), used);
}

template <typename Number> bool parseNumber(std::string_view text, Number& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The space-separated fields of /proc/<pid>/stat after the command name, which may itself hold
// spaces and parentheses: field 3 (state) is index 0.
std::optional<std::string_view> statField(std::string_view stat, std::size_t index) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    std::size_t field = 0;
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        const std::string_view token = rest.substr(0, end);
        if (field == index)
            return token;
        ++field;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

constexpr std::size_t kParentField = 1; // field 4
constexpr std::size_t kUserTimeField = 11; // field 14
constexpr std::size_t kSystemTimeField = 12; // field 15
constexpr std::size_t kThreadCountField = 17; // field 20
constexpr std::size_t kResidentPagesField = 21; // field 24, the resident size statm reports too

double secondsPerTick() {
    static const double value = [] {
        const long ticks = ::sysconf(_SC_CLK_TCK);
        return ticks > 0 ? 1.0 / double(ticks) : 0.01;
    }();
    return value;
}

std::uint64_t pageBytes() {
    static const std::uint64_t value = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? std::uint64_t(size) : std::uint64_t(4096);
    }();
    return value;
}

struct StatFigures {
    double cpuSeconds = 0;
    long threads = 0;
    std::uint64_t residentBytes = 0;
};

std::optional<StatFigures> readStat(const char* path) {
    std::array<char, kReadLimit> buffer;
    const auto stat = readProcFile(path, buffer);
    if (!stat)
        return std::nullopt;
    const auto user = statField(*stat, kUserTimeField);
    const auto system = statField(*stat, kSystemTimeField);
    const auto threads = statField(*stat, kThreadCountField);
    const auto resident = statField(*stat, kResidentPagesField);
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    std::uint64_t residentPages = 0;
    StatFigures figures;
    if (!user || !system || !threads || !resident || !parseNumber(*user, userTicks) ||
        !parseNumber(*system, systemTicks) || !parseNumber(*threads, figures.threads) ||
        !parseNumber(*resident, residentPages))
        return std::nullopt;
    figures.cpuSeconds = double(userTicks + systemTicks) * secondsPerTick();
    figures.residentBytes = residentPages * pageBytes();
    return figures;
}

// The kB value of the "Pss:" line.
std::optional<std::uint64_t> proportionalBytes(const char* path) {
    std::array<char, kReadLimit> buffer;
    const auto rollup = readProcFile(path, buffer);
    if (!rollup)
        return std::nullopt;
    const auto line = rollup->find("\nPss:");
    if (line == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = rollup->substr(line + 5);
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    rest.remove_prefix(start);
    const auto end = rest.find(' ');
    std::uint64_t kilobytes = 0;
    if (end == std::string_view::npos || !parseNumber(rest.substr(0, end), kilobytes))
        return std::nullopt;
    return kilobytes * 1024;
}

// `/proc/<dir>/<file>` into `out`.
const char* procPath(std::array<char, 64>& out, std::string_view dir, const char* file) {
    std::snprintf(out.data(), out.size(), "/proc/%.*s/%s", int(dir.size()), dir.data(), file);
    return out.data();
}

// The resident size comes with the stat already read; smaps_rollup costs one more read (and the
// kernel's walk of the page tables).
std::uint64_t footprintBytes(std::string_view dir, const StatFigures& stat, Footprint footprint) {
    if (footprint == Footprint::proportional) {
        std::array<char, 64> path;
        if (auto bytes = proportionalBytes(procPath(path, dir, "smaps_rollup")))
            return *bytes;
    }
    return stat.residentBytes;
}

std::optional<ProcessSample> sampleOf(std::string_view dir, Footprint footprint) {
    std::array<char, 64> path;
    const auto stat = readStat(procPath(path, dir, "stat"));
    if (!stat)
        return std::nullopt;
    return ProcessSample{stat->cpuSeconds, footprintBytes(dir, *stat, footprint)};
}

bool parsePid(std::string_view text, pid_t& pid) {
    return parseNumber(text, pid) && pid > 0;
}

// Appends the ids of a whitespace-separated list.
void appendPids(std::string_view text, std::vector<pid_t>& out) {
    while (!text.empty()) {
        const auto start = text.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            return;
        text.remove_prefix(start);
        const auto end = text.find_first_of(" \n");
        pid_t pid = 0;
        if (parsePid(text.substr(0, end), pid))
            out.push_back(pid);
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end);
    }
}

// Whether this kernel offers /proc/<pid>/task/<tid>/children (CONFIG_PROC_CHILDREN).
bool kernelListsChildren() {
    static const bool value = [] {
        std::array<char, 64> path;
        std::snprintf(path.data(), path.size(), "/proc/%d/task/%d/children", int(::getpid()), int(::getpid()));
        return ::access(path.data(), R_OK) == 0;
    }();
    return value;
}

// Appends the children one task forked; false when its list cannot be read. A long list (a
// parent of hundreds) is read in further chunks.
bool appendTaskChildren(pid_t pid, pid_t tid, std::vector<pid_t>& children) {
    std::array<char, 96> path;
    std::snprintf(path.data(), path.size(), "/proc/%d/task/%d/children", int(pid), int(tid));
    const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string list;
    std::array<char, kReadLimit> chunk;
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        list.append(chunk.data(), std::size_t(got));
    }
    ::close(fd);
    appendPids(list, children);
    return true;
}

// Each task of a process lists the children it forked; a multi-threaded parent (the application
// starts processes from worker threads) needs every task read.
std::vector<pid_t> childrenFromTasks(pid_t pid) {
    std::vector<pid_t> children;
    std::array<char, 64> taskDir;
    std::snprintf(taskDir.data(), taskDir.size(), "/proc/%d/task", int(pid));
    DIR* tasks = ::opendir(taskDir.data());
    if (!tasks)
        return children;
    while (const dirent* entry = ::readdir(tasks)) {
        pid_t tid = 0;
        if (parsePid(entry->d_name, tid))
            appendTaskChildren(pid, tid, children);
    }
    ::closedir(tasks);
    return children;
}

// The same for a process whose thread count is known: a single-threaded one (every shell, most
// agents) has only its main task to read, which spares listing the task folder.
std::vector<pid_t> childrenOf(pid_t pid, long threads) {
    if (threads == 1) {
        std::vector<pid_t> children;
        if (appendTaskChildren(pid, pid, children))
            return children;
    }
    return childrenFromTasks(pid);
}

// Parent of every process, from one pass over /proc/*/stat.
std::unordered_multimap<pid_t, pid_t> parentMap() {
    std::unordered_multimap<pid_t, pid_t> childrenOf;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return childrenOf;
    while (const dirent* entry = ::readdir(proc)) {
        pid_t pid = 0;
        if (!parsePid(entry->d_name, pid))
            continue;
        std::array<char, 64> path;
        std::array<char, kReadLimit> buffer;
        const auto stat = readProcFile(procPath(path, entry->d_name, "stat"), buffer);
        if (!stat)
            continue;
        const auto parentField = statField(*stat, kParentField);
        pid_t parent = 0;
        if (parentField && parsePid(*parentField, parent))
            childrenOf.emplace(parent, pid);
    }
    ::closedir(proc);
    return childrenOf;
}

std::vector<pid_t> childrenIn(const std::unordered_multimap<pid_t, pid_t>& childrenOf, pid_t pid) {
    std::vector<pid_t> children;
    const auto [first, last] = childrenOf.equal_range(pid);
    for (auto it = first; it != last; ++it)
        children.push_back(it->second);
    return children;
}

} // namespace

std::optional<ProcessSample> processSample(pid_t pid, Footprint footprint) {
    std::array<char, 16> dir;
    std::snprintf(dir.data(), dir.size(), "%d", int(pid));
    return sampleOf(dir.data(), footprint);
}

std::optional<double> cpuTimeSeconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<pid_t> childPIDs(pid_t pid) {
    if (kernelListsChildren())
        return childrenFromTasks(pid);
    return childrenIn(parentMap(), pid);
}

std::vector<pid_t> descendantPIDs(pid_t root) {
    // Without children files one scan of /proc serves the whole walk, not one scan per process.
    std::optional<std::unordered_multimap<pid_t, pid_t>> scanned;
    if (!kernelListsChildren())
        scanned = parentMap();
    const auto children = [&](pid_t pid) { return scanned ? childrenIn(*scanned, pid) : childrenFromTasks(pid); };

    // The visited set keeps a process from counting twice while the table changes under the walk.
    std::unordered_set<pid_t> visited{root};
    std::vector<pid_t> stack = children(root);
    std::vector<pid_t> result;
    while (!stack.empty()) {
        const pid_t pid = stack.back();
        stack.pop_back();
        if (!visited.insert(pid).second)
            continue;
        result.push_back(pid);
        for (pid_t child : children(pid))
            stack.push_back(child);
    }
    return result;
}

std::uint64_t physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? std::uint64_t(pages) * pageBytes() : 0;
}

std::optional<TreeSample> treeSample(Footprint footprint) {
    return treeSample(::getpid(), footprint);
}

// One walk that reads each process's stat once, for its CPU time and for how to list its children:
// the sample runs on the main thread for every process of the tree, so each /proc read counts.
std::optional<TreeSample> treeSample(pid_t root, Footprint footprint) {
    std::array<char, 16> rootDir;
    std::snprintf(rootDir.data(), rootDir.size(), "%d", int(root));
    std::array<char, 64> path;
    std::optional<StatFigures> rootStat = readStat(procPath(path, rootDir.data(), "stat"));
    std::optional<std::uint64_t> rootBytes;
    if (rootStat)
        rootBytes = footprintBytes(rootDir.data(), *rootStat, footprint);
    if (!rootStat && root == ::getpid()) {
        // A /proc of another pid namespace: getrusage and /proc/self still speak of this process.
        const auto cpu = cpuTimeSeconds();
        const auto self = readStat("/proc/self/stat");
        if (cpu && self) {
            rootStat = StatFigures{*cpu, self->threads, self->residentBytes};
            rootBytes = footprintBytes("self", *self, footprint);
        }
    }
    if (!rootStat || !rootBytes)
        return std::nullopt;
    TreeSample tree{rootStat->cpuSeconds, *rootBytes, 1};

    const bool listsChildren = kernelListsChildren();
    std::optional<std::unordered_multimap<pid_t, pid_t>> scanned;
    if (!listsChildren)
        scanned = parentMap();
    const auto children = [&](pid_t pid, long threads) {
        return scanned ? childrenIn(*scanned, pid) : childrenOf(pid, threads);
    };

    std::unordered_set<pid_t> visited{root};
    std::vector<pid_t> stack = children(root, rootStat->threads);
    while (!stack.empty()) {
        const pid_t pid = stack.back();
        stack.pop_back();
        if (!visited.insert(pid).second)
            continue;
        std::array<char, 16> dir;
        std::snprintf(dir.data(), dir.size(), "%d", int(pid));
        // A process that is gone took its place in the tree with it: its children now belong to
        // whoever adopted them.
        const auto stat = readStat(procPath(path, dir.data(), "stat"));
        if (!stat)
            continue;
        for (pid_t child : children(pid, stat->threads))
            stack.push_back(child);
        tree.cpuSeconds += stat->cpuSeconds;
        tree.footprintBytes += footprintBytes(dir.data(), *stat, footprint);
        ++tree.processCount;
    }
    return tree;
}

} // namespace kelvra::HostProcessStats
