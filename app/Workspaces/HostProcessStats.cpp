#include "Workspaces/HostProcessStats.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace kelvra::HostProcessStats {

std::uint64_t footprintBytes(const char* dir, const ProcFiles::Stat& stat, Footprint footprint) {
    if (footprint == Footprint::proportional) {
        std::array<char, 96> rollup;
        std::snprintf(rollup.data(), rollup.size(), "%s/smaps_rollup", dir);
        ProcFiles::Buffer buffer;
        if (const auto text = ProcFiles::read(rollup.data(), buffer))
            if (const auto bytes = ProcFiles::parseProportionalBytes(*text))
                return *bytes;
    }
    return stat.residentBytes;
}

std::optional<ProcessSample> processSample(pid_t pid, Footprint footprint) {
    std::array<char, 96> dir;
    ProcFiles::Buffer buffer;
    const auto text = ProcFiles::read(ProcFiles::path(dir, pid, "/stat"), buffer);
    const auto stat = text ? ProcFiles::parseStat(*text) : std::nullopt;
    if (!stat)
        return std::nullopt;
    return ProcessSample{stat->cpuSeconds, footprintBytes(ProcFiles::path(dir, pid, ""), *stat, footprint)};
}

std::optional<double> cpuTimeSeconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::unordered_multimap<pid_t, pid_t> childrenByParent() {
    std::unordered_multimap<pid_t, pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = ::readdir(proc)) {
        pid_t pid = 0;
        if (!ProcFiles::parsePid(entry->d_name, pid))
            continue;
        std::array<char, 96> file;
        ProcFiles::Buffer buffer;
        const auto text = ProcFiles::read(ProcFiles::path(file, pid, "/stat"), buffer);
        const auto stat = text ? ProcFiles::parseStat(*text) : std::nullopt;
        if (stat && stat->parent > 0)
            children.emplace(stat->parent, pid);
    }
    ::closedir(proc);
    return children;
}

std::vector<pid_t> childrenIn(const std::unordered_multimap<pid_t, pid_t>& childrenByParent, pid_t pid) {
    std::vector<pid_t> children;
    const auto [first, last] = childrenByParent.equal_range(pid);
    for (auto it = first; it != last; ++it)
        children.push_back(it->second);
    return children;
}

std::vector<pid_t> childPIDs(pid_t pid) {
    if (!ProcFiles::kernelListsChildren())
        return childrenIn(childrenByParent(), pid);
    std::vector<pid_t> children;
    ProcFiles::appendChildrenOfTasks(pid, 0, children);
    return children;
}

std::vector<pid_t> descendantPIDs(pid_t root) {
    // Without children files one scan of /proc serves the whole walk, not one scan per process.
    std::optional<std::unordered_multimap<pid_t, pid_t>> scanned;
    if (!ProcFiles::kernelListsChildren())
        scanned = childrenByParent();
    const auto children = [&](pid_t pid) {
        if (scanned)
            return childrenIn(*scanned, pid);
        std::vector<pid_t> listed;
        ProcFiles::appendChildrenOfTasks(pid, 0, listed);
        return listed;
    };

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
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

} // namespace kelvra::HostProcessStats
