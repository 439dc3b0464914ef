#include "Process/ChildExitWatcher.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvra {

namespace {

constexpr std::chrono::milliseconds kExitPollInterval{20};

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

} // namespace

ChildExitWatcher::ChildExitWatcher(pid_t pid) : m_pid(pid), m_descriptor(openProcessDescriptor(pid)) {}

ChildExitWatcher::~ChildExitWatcher() {
    closeDescriptor();
}

ChildExitWatcher::ChildExitWatcher(ChildExitWatcher&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_reaped(std::exchange(other.m_reaped, false)) {}

ChildExitWatcher& ChildExitWatcher::operator=(ChildExitWatcher&& other) noexcept {
    if (this != &other) {
        closeDescriptor();
        m_pid = std::exchange(other.m_pid, -1);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_reaped = std::exchange(other.m_reaped, false);
    }
    return *this;
}

void ChildExitWatcher::closeDescriptor() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool ChildExitWatcher::hasExited() const {
    if (m_reaped || m_pid <= 0)
        return true;
    siginfo_t info{};
    while (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true; // nothing left to wait for
    return info.si_pid == m_pid;
}

bool ChildExitWatcher::waitForExit(std::chrono::milliseconds timeout) const {
    if (m_descriptor >= 0) {
        pollfd entry{m_descriptor, POLLIN, 0};
        int result;
        do
            result = ::poll(&entry, 1, int(timeout.count()));
        while (result < 0 && errno == EINTR);
        return result > 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hasExited()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kExitPollInterval);
    }
    return true;
}

std::optional<ChildExitWatcher::Exit> ChildExitWatcher::tryReap() {
    if (m_reaped || m_pid <= 0)
        return Exit{Exit::Kind::lost, 0};
    int waitStatus = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(m_pid, &waitStatus, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return std::nullopt;
    return finishReap(reaped < 0 ? -1 : waitStatus);
}

ChildExitWatcher::Exit ChildExitWatcher::reap() {
    if (m_reaped || m_pid <= 0)
        return {Exit::Kind::lost, 0};
    int waitStatus = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(m_pid, &waitStatus, 0);
    while (reaped < 0 && errno == EINTR);
    return finishReap(reaped < 0 ? -1 : waitStatus);
}

ChildExitWatcher::Exit ChildExitWatcher::finishReap(int waitStatus) {
    m_reaped = true;
    if (waitStatus < 0)
        return {Exit::Kind::lost, 0};
    if (WIFSIGNALED(waitStatus))
        return {Exit::Kind::signalled, WTERMSIG(waitStatus)};
    return {Exit::Kind::exited, WEXITSTATUS(waitStatus)};
}

void ChildExitWatcher::signalGroup(int signal) const {
    if (m_reaped || m_pid <= 0)
        return;
    ::killpg(m_pid, signal);
    if (signal == SIGKILL)
        ::kill(m_pid, SIGKILL);
}

void ChildExitWatcher::reapInBackground(std::chrono::milliseconds grace) {
    if (m_reaped || m_pid <= 0)
        return;
    std::thread([child = std::move(*this), grace]() mutable {
        if (!child.waitForExit(grace))
            child.signalGroup(SIGKILL);
        child.reap();
    }).detach();
}

} // namespace kelvra
