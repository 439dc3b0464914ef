#include "Workspaces/ProcFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

namespace kelvra::ProcFiles {
namespace {

template <typename Number> bool parseNumber(std::string_view text, Number& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Fields of /proc/<pid>/stat counted after the command name, field 3 (state) as index 0.
constexpr std::size_t kParentField = 1; // field 4
constexpr std::size_t kUserTimeField = 11; // field 14
constexpr std::size_t kSystemTimeField = 12; // field 15
constexpr std::size_t kThreadCountField = 17; // field 20
constexpr std::size_t kResidentPagesField = 21; // field 24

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

} // namespace

std::optional<std::string_view> readAt(int fd, Buffer& buffer) {
    // A short read is the end: these files are made whole on their first read, so asking again
    // for the end of the file would cost one more system call per process.
    std::size_t used = 0;
    while (used < buffer.size()) {
        const std::size_t room = buffer.size() - used;
        const ssize_t got = ::pread(fd, buffer.data() + used, room, off_t(used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        used += std::size_t(got);
        if (std::size_t(got) < room)
            break;
    }
    return std::string_view(buffer.data(), used);
}

std::optional<std::string_view> read(const char* path, Buffer& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto text = readAt(fd, buffer);
    ::close(fd);
    return text;
}

const char* path(std::array<char, 96>& out, pid_t pid, const char* file) {
    std::snprintf(out.data(), out.size(), "/proc/%d%s", int(pid), file);
    return out.data();
}

// One pass over the fields: the command name before them may itself hold spaces and parentheses,
// so they start after its last ')'.
std::optional<Stat> parseStat(std::string_view stat) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    const char* in = stat.data() + close + 1;
    const char* const end = stat.data() + stat.size();
    std::string_view parent, user, system, threads, resident;
    for (std::size_t field = 0; field <= kResidentPagesField; ++field) {
        while (in < end && *in == ' ')
            ++in;
        const char* start = in;
        while (in < end && *in != ' ' && *in != '\n')
            ++in;
        if (start == in)
            return std::nullopt;
        const std::string_view token(start, std::size_t(in - start));
        switch (field) {
        case kParentField: parent = token; break;
        case kUserTimeField: user = token; break;
        case kSystemTimeField: system = token; break;
        case kThreadCountField: threads = token; break;
        case kResidentPagesField: resident = token; break;
        default: break;
        }
    }
    Stat figures;
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    std::uint64_t residentPages = 0;
    // The parent of the first process of a pid namespace reads 0.
    if (!parseNumber(parent, figures.parent) || !parseNumber(user, userTicks) || !parseNumber(system, systemTicks) ||
        !parseNumber(threads, figures.threads) || !parseNumber(resident, residentPages))
        return std::nullopt;
    figures.cpuSeconds = double(userTicks + systemTicks) * secondsPerTick();
    figures.residentBytes = residentPages * pageBytes();
    return figures;
}

std::optional<std::uint64_t> parseProportionalBytes(std::string_view rollup) {
    const auto line = rollup.find("\nPss:");
    if (line == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = rollup.substr(line + 5);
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

bool parsePid(std::string_view text, pid_t& pid) {
    return parseNumber(text, pid) && pid > 0;
}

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

bool kernelListsChildren() {
    static const bool value = [] {
        std::array<char, 96> children;
        std::snprintf(children.data(), children.size(), "/proc/%d/task/%d/children", int(::getpid()), int(::getpid()));
        return ::access(children.data(), R_OK) == 0;
    }();
    return value;
}

bool appendChildrenAt(int fd, std::vector<pid_t>& children) {
    Buffer buffer;
    const auto first = readAt(fd, buffer);
    if (!first)
        return false;
    if (first->size() < buffer.size()) {
        appendPids(*first, children);
        return true;
    }
    // A list longer than the buffer: the rest from where the first read stopped.
    std::string list(*first);
    while (true) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), off_t(list.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        list.append(buffer.data(), std::size_t(got));
    }
    appendPids(list, children);
    return true;
}

bool appendTaskChildren(pid_t pid, pid_t tid, std::vector<pid_t>& children) {
    std::array<char, 96> file;
    std::snprintf(file.data(), file.size(), "/proc/%d/task/%d/children", int(pid), int(tid));
    const int fd = ::open(file.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    appendChildrenAt(fd, children);
    ::close(fd);
    return true;
}

void appendChildrenOfTasks(pid_t pid, pid_t skip, std::vector<pid_t>& children) {
    std::array<char, 96> taskDir;
    DIR* tasks = ::opendir(path(taskDir, pid, "/task"));
    if (!tasks)
        return;
    while (const dirent* entry = ::readdir(tasks)) {
        pid_t tid = 0;
        if (parsePid(entry->d_name, tid) && tid != skip)
            appendTaskChildren(pid, tid, children);
    }
    ::closedir(tasks);
}

} // namespace kelvra::ProcFiles
