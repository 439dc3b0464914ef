#include "PipedChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kelvra::test {

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& string : strings)
        result.push_back(string.data());
    result.push_back(nullptr);
    return result;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PipedChild::PipedChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = environment;
    const int spawned = ::posix_spawn(&m_pid, arguments.at(0).c_str(), &actions, nullptr,
                                      pointers(arguments).data(), pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    if (spawned != 0) {
        m_pid = -1;
        throw std::system_error(spawned, std::generic_category(), "spawn " + argv[0]);
    }
}

PipedChild::~PipedChild() {
    closeFd(m_in);
    closeFd(m_out);
    closeFd(m_err);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void PipedChild::write(std::string_view bytes) {
    // A child that died must fail the test with an error, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_in, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw std::system_error(errno, std::generic_category(), "write to the child");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<std::string> PipedChild::readLine() {
    for (;;) {
        if (const auto newline = m_outRead.find('\n'); newline != std::string::npos) {
            std::string line = m_outRead.substr(0, newline);
            m_outRead.erase(0, newline + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t count = ::read(m_out, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        m_outRead.append(buffer, static_cast<std::size_t>(count));
    }
}

long PipedChild::peakResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    throw std::runtime_error("no VmHWM for process " + std::to_string(m_pid));
}

PipedChild::Finished PipedChild::finish() {
    closeFd(m_in);
    Finished finished;
    finished.out = std::move(m_outRead);
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    std::string* sinks[2] = {&finished.out, &finished.err};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    closeFd(m_out);
    closeFd(m_err);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

} // namespace kelvra::test
