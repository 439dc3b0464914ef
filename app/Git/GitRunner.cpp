#include "Git/GitRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "Agents/AgentInstallScanner.h"
#include "Git/GitSearchPath.h"
#include "core/Utf8.h"

extern char** environ;

namespace kelvra {

namespace {

using Clock = std::chrono::steady_clock;

class Fd final {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

bool makePipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.read = Fd(fds[0]);
    pipe.write = Fd(fds[1]);
    return true;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::string errorText(int error) {
    return std::strerror(error);
}

GitRunner::Output startFailure(std::string description) {
    return {GitRunner::kStartFailureStatus, {}, std::move(description)};
}

// Reads what is available; false once the pipe reached end of file or failed.
bool drainAvailable(int fd, std::string& into) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

// True once the child has exited; leaves it unreaped so that its process group id stays
// reserved while the group may still need a signal.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true; // nothing left to wait for
    return info.si_pid == pid;
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    return -1;
}

// Writes to a pipe whose reader has gone raise SIGPIPE on the writing thread; keep it blocked
// on this thread while the child runs and discard it afterwards, so a child that never reads its
// input cannot end the application.
class SigpipeGuard final {
public:
    SigpipeGuard() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SigpipeGuard() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        const timespec zero{0, 0};
        while (::sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_previous;
};

class SpawnSetup final {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

QThreadPool& GitRunner::workerPool() {
    // Each call holds a thread for the child's whole life; a pool of its own keeps long git
    // commands from starving the application's other background work.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(32);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

std::vector<std::string> GitRunner::childEnvironment(const Environment& extraEnvironment) {
    Environment fixed{
        {"PATH", GitSearchPath::searchPath()}, {"GIT_OPTIONAL_LOCKS", "0"}, {"HOMEBREW_NO_AUTO_UPDATE", "1"}};
    for (const auto& [name, value] : extraEnvironment)
        fixed.insert_or_assign(name, value);

    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        const auto equals = text.find('=');
        const std::string name(text.substr(0, equals));
        if (equals != std::string_view::npos && fixed.count(name))
            continue;
        result.emplace_back(text);
    }
    for (const auto& [name, value] : fixed)
        result.push_back(name + "=" + value);
    return result;
}

GitRunner::Output GitRunner::runBlocking(const Request& request) {
    struct stat directoryInfo {};
    if (::stat(request.directory.c_str(), &directoryInfo) != 0)
        return startFailure("The working directory " + request.directory +
                            " cannot be used: " + errorText(errno));
    if (!S_ISDIR(directoryInfo.st_mode))
        return startFailure("The working directory " + request.directory + " is not a folder.");

    Pipe out, err, in;
    if (!makePipe(out) || !makePipe(err) || (request.standardInput && !makePipe(in)))
        return startFailure("Cannot create pipes for " + request.executable + ": " + errorText(errno));

    SpawnSetup setup;
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.directory.c_str());
    if (request.standardInput)
        posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);

    // Own process group (so a time-out can end hooks and helpers too), default signal handling
    // and an empty signal mask whatever the application has set.
    sigset_t allSignals, noSignals;
    sigfillset(&allSignals);
    sigemptyset(&noSignals);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const auto& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto environment = childEnvironment(request.extraEnvironment);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    SigpipeGuard sigpipeGuard;
    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes,
                                         argv.data(), envp.data());
    out.write.close();
    err.write.close();
    in.read.close();
    if (spawnError != 0)
        return startFailure("Cannot run " + request.executable + ": " + errorText(spawnError));

    Fd pidFd(openPidFd(pid));
    setNonBlocking(out.read.get());
    setNonBlocking(err.read.get());
    std::string_view pendingInput;
    if (request.standardInput) {
        setNonBlocking(in.write.get());
        pendingInput = *request.standardInput;
        if (pendingInput.empty())
            in.write.close();
    }

    std::string outBytes, errBytes;
    const auto timeout = std::chrono::duration_cast<Clock::duration>(std::clamp(
        request.timeout, std::chrono::duration<double>::zero(), std::chrono::duration<double>(1e8)));
    const auto deadline = Clock::now() + timeout;
    std::optional<Clock::time_point> terminatedAt;
    bool killed = false;

    while (true) {
        if (hasExited(pid))
            break;
        const auto now = Clock::now();
        if (!terminatedAt && now >= deadline) {
            ::kill(-pid, SIGTERM);
            terminatedAt = now;
        }
        if (terminatedAt && !killed && now >= *terminatedAt + kKillGrace) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }

        pollfd fds[4];
        nfds_t count = 0;
        const auto add = [&](const Fd& fd, short events) {
            if (fd.isOpen())
                fds[count++] = {fd.get(), events, 0};
        };
        add(out.read, POLLIN);
        add(err.read, POLLIN);
        add(in.write, POLLOUT);
        add(pidFd, POLLIN);

        Clock::time_point wakeAt = Clock::time_point::max();
        if (!terminatedAt)
            wakeAt = deadline;
        else if (!killed)
            wakeAt = *terminatedAt + kKillGrace;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now) +
                    std::chrono::milliseconds(1);
        if (wakeAt == Clock::time_point::max())
            wait = std::chrono::milliseconds(-1);
        // Without a pid descriptor, exit is only seen by looking again; look often.
        if (!pidFd.isOpen() && (wait.count() < 0 || wait > std::chrono::milliseconds(20)))
            wait = std::chrono::milliseconds(20);
        // Both output pipes at end of file and no pid descriptor: the child is about to exit.
        if (count == 0)
            wait = std::chrono::milliseconds(5);

        const int ready = ::poll(fds, count, static_cast<int>(std::min<std::int64_t>(wait.count(), 1 << 30)));
        if (ready < 0) {
            // Never leave the loop while the child runs: that would block in waitpid without
            // the time-out. Look again shortly.
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == out.read.get()) {
                if (!drainAvailable(out.read.get(), outBytes))
                    out.read.close();
            } else if (fds[i].fd == err.read.get()) {
                if (!drainAvailable(err.read.get(), errBytes))
                    err.read.close();
            } else if (fds[i].fd == in.write.get()) {
                const ssize_t written = ::write(in.write.get(), pendingInput.data(), pendingInput.size());
                if (written > 0)
                    pendingInput.remove_prefix(static_cast<std::size_t>(written));
                if ((written < 0 && errno != EAGAIN && errno != EINTR) || pendingInput.empty() ||
                    (fds[i].revents & (POLLERR | POLLHUP)))
                    in.write.close();
            }
        }
    }

    // Everything the child wrote before exiting is in the pipes; take it without waiting for
    // descendants that still hold them open.
    if (out.read.isOpen())
        drainAvailable(out.read.get(), outBytes);
    if (err.read.isOpen())
        drainAvailable(err.read.get(), errBytes);
    if (terminatedAt)
        ::kill(-pid, SIGKILL); // what is left of a group that ran past its time-out

    int rawStatus = 0;
    while (::waitpid(pid, &rawStatus, 0) < 0 && errno == EINTR) {
    }
    std::int32_t status = 0;
    if (WIFEXITED(rawStatus))
        status = WEXITSTATUS(rawStatus);
    else if (WIFSIGNALED(rawStatus))
        status = WTERMSIG(rawStatus);
    return {status, toValidUtf8(outBytes), toValidUtf8(errBytes)};
}

QCoro::Task<GitRunner::Output> GitRunner::run(Request request) {
    QFuture<Output> future =
        QtConcurrent::run(&workerPool(), [request = std::move(request)] { return runBlocking(request); });
    Output output = co_await future;
    co_return output;
}

std::vector<std::string> GitRunner::gitArguments(std::vector<std::string> arguments) {
    std::vector<std::string> full{"-c", "diff.autoRefreshIndex=false", "-c", "core.quotePath=false"};
    full.insert(full.end(), std::make_move_iterator(arguments.begin()),
                std::make_move_iterator(arguments.end()));
    return full;
}

QCoro::Task<GitRunner::Output> GitRunner::git(std::vector<std::string> arguments, std::string directory,
                                              Environment extraEnvironment,
                                              std::optional<std::string> standardInput,
                                              std::chrono::duration<double> timeout) {
    return run({kGitExecutable, gitArguments(std::move(arguments)), std::move(directory),
                std::move(extraEnvironment), std::move(standardInput), timeout});
}

GitRunner::Output GitRunner::gitBlocking(std::vector<std::string> arguments, std::string directory,
                                         std::chrono::duration<double> timeout) {
    return runBlocking({kGitExecutable,
                        gitArguments(std::move(arguments)),
                        std::move(directory),
                        {},
                        std::nullopt,
                        timeout});
}

std::optional<std::string> GitRunner::ghExecutable() {
    for (const auto& directory : AgentInstallScanner::binarySearchPaths()) {
        const std::string candidate = directory + "/gh";
        if (AgentInstallScanner::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace kelvra
