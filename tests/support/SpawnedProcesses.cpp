#include "support/SpawnedProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kelvra::test {
namespace {

// The fields after the command name of /proc/<pid>/stat, field 3 first.
// Empty for a process that is gone, even one that goes while its file is read (the read fails
// with ESRCH, which the stream reports by throwing).
std::vector<std::string> statFields(pid_t pid) {
    std::string stat;
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> out;
    for (std::string field; fields >> field;)
        out.push_back(field);
    return out;
}

} // namespace

SpawnedProcesses::~SpawnedProcesses() {
    while (!m_children.empty())
        end(m_children.back());
}

pid_t SpawnedProcesses::spawn(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Default dispositions and an empty mask: a test runner that ignores a signal must not pass
    // that on to the children the test kills.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv.front());
    m_children.push_back(pid);
    return pid;
}

void SpawnedProcesses::end(pid_t child) {
    // Deepest first, so a shell does not start anything new while its children go.
    auto below = descendantsOf(child);
    std::reverse(below.begin(), below.end());
    for (pid_t pid : below)
        ::kill(pid, SIGKILL);
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

namespace {

// Every process with its parent, from one pass over /proc.
std::vector<std::pair<pid_t, pid_t>> processTable() {
    std::vector<std::pair<pid_t, pid_t>> table;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const auto fields = statFields(pid_t(pid));
        if (fields.size() > 1)
            table.emplace_back(pid_t(pid), pid_t(std::stol(fields[1])));
    }
    ::closedir(proc);
    return table;
}

} // namespace

std::vector<pid_t> SpawnedProcesses::childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& [pid, ppid] : processTable())
        if (ppid == parent)
            children.push_back(pid);
    return children;
}

std::vector<pid_t> SpawnedProcesses::descendantsOf(pid_t root) {
    const auto table = processTable();
    std::vector<pid_t> out;
    std::vector<pid_t> queue{root};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (const auto& [pid, ppid] : table)
            if (ppid == queue[next])
                queue.push_back(pid);
    }
    out.assign(queue.begin() + 1, queue.end());
    return out;
}

double SpawnedProcesses::cpuSeconds(pid_t pid) {
    const auto fields = statFields(pid);
    if (fields.size() < 13)
        return -1;
    return double(std::stoull(fields[11]) + std::stoull(fields[12])) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace kelvra::test
