#include "Workspaces/ProcessTreeSampler.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace kelvra {

using HostProcessStats::Footprint;
using HostProcessStats::TreeSample;

namespace {

// The resident size comes with the stat already read; only the proportional set size needs the
// process's folder.
std::uint64_t footprintOf(pid_t pid, const ProcFiles::Stat& stat, Footprint footprint) {
    if (footprint == Footprint::resident)
        return stat.residentBytes;
    std::array<char, 96> dir;
    return HostProcessStats::footprintBytes(ProcFiles::path(dir, pid, ""), stat, footprint);
}

} // namespace

std::size_t ProcessTreeSampler::defaultDescriptorLimit() {
    constexpr std::size_t most = 4096;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return std::min(most, std::size_t(limit.rlim_cur / 4));
}

ProcessTreeSampler::ProcessTreeSampler(std::size_t descriptorLimit) : m_limit(descriptorLimit) {}

ProcessTreeSampler::~ProcessTreeSampler() {
    release();
}

void ProcessTreeSampler::release() {
    for (auto& [pid, process] : m_processes)
        close(process);
    m_processes.clear();
}

int ProcessTreeSampler::open(const char* path) {
    if (m_held >= m_limit)
        return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ++m_held;
    return fd;
}

void ProcessTreeSampler::close(Process& process) {
    for (int* fd : {&process.stat, &process.children}) {
        if (*fd >= 0) {
            ::close(*fd);
            --m_held;
            *fd = -1;
        }
    }
}

std::optional<ProcFiles::Stat> ProcessTreeSampler::readStat(pid_t pid, Process& process) {
    ProcFiles::Buffer buffer;
    if (process.stat >= 0) {
        if (const auto text = ProcFiles::readAt(process.stat, buffer))
            return ProcFiles::parseStat(*text);
        close(process);
    }
    std::array<char, 96> file;
    ProcFiles::path(file, pid, "/stat");
    process.stat = open(file.data());
    if (process.stat < 0) {
        const auto text = m_held >= m_limit ? ProcFiles::read(file.data(), buffer) : std::nullopt;
        return text ? ProcFiles::parseStat(*text) : std::nullopt;
    }
    const auto text = ProcFiles::readAt(process.stat, buffer);
    if (!text) {
        close(process);
        return std::nullopt;
    }
    return ProcFiles::parseStat(*text);
}

// Only a multi-threaded process needs its task folder listed: every task lists the children it
// forked itself.
void ProcessTreeSampler::appendChildren(pid_t pid, Process& process, long threads, std::vector<pid_t>& out) {
    if (process.children < 0) {
        std::array<char, 96> file;
        std::snprintf(file.data(), file.size(), "/proc/%d/task/%d/children", int(pid), int(pid));
        process.children = open(file.data());
    }
    if (process.children >= 0)
        ProcFiles::appendChildrenAt(process.children, out);
    else
        ProcFiles::appendTaskChildren(pid, pid, out);
    if (threads > 1)
        ProcFiles::appendChildrenOfTasks(pid, pid, out);
}

std::optional<TreeSample> ProcessTreeSampler::sample(Footprint footprint) {
    return sample(::getpid(), footprint);
}

std::optional<TreeSample> ProcessTreeSampler::sample(pid_t root, Footprint footprint) {
    const std::uint64_t current = ++m_sample;
    // Without children files one scan of /proc serves the whole walk.
    std::optional<std::unordered_multimap<pid_t, pid_t>> scanned;
    if (!ProcFiles::kernelListsChildren())
        scanned = HostProcessStats::childrenByParent();
    std::vector<pid_t> stack;
    const auto visit = [&](pid_t pid) -> std::optional<ProcFiles::Stat> {
        Process& process = m_processes[pid];
        if (process.seen == current)
            return std::nullopt; // the table changed under the walk
        process.seen = current;
        const auto stat = readStat(pid, process);
        if (stat) {
            if (scanned) {
                const auto children = HostProcessStats::childrenIn(*scanned, pid);
                stack.insert(stack.end(), children.begin(), children.end());
            } else {
                appendChildren(pid, process, stat->threads, stack);
            }
        }
        return stat;
    };

    std::optional<TreeSample> tree;
    if (const auto stat = visit(root)) {
        tree = TreeSample{stat->cpuSeconds, footprintOf(root, *stat, footprint), 1};
    } else if (root == ::getpid()) {
        // A /proc of another pid namespace: getrusage and /proc/self still speak of this process.
        ProcFiles::Buffer buffer;
        const auto text = ProcFiles::read("/proc/self/stat", buffer);
        const auto self = text ? ProcFiles::parseStat(*text) : std::nullopt;
        const auto cpu = HostProcessStats::cpuTimeSeconds();
        if (cpu && self)
            tree = TreeSample{*cpu, HostProcessStats::footprintBytes("/proc/self", *self, footprint), 1};
    }
    while (tree && !stack.empty()) {
        const pid_t pid = stack.back();
        stack.pop_back();
        // A process that is gone took its place in the tree with it: its children now belong to
        // whoever adopted them.
        if (const auto stat = visit(pid)) {
            tree->cpuSeconds += stat->cpuSeconds;
            tree->footprintBytes += footprintOf(pid, *stat, footprint);
            ++tree->processCount;
        }
    }

    // Processes that left the tree (or the machine) give their descriptors back.
    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (it->second.seen == current) {
            ++it;
            continue;
        }
        close(it->second);
        it = m_processes.erase(it);
    }
    return tree;
}

} // namespace kelvra
