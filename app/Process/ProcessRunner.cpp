#include "Process/ProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "Process/CStringArray.h"
#include "Process/ChildExitWatcher.h"
#include "Process/SigpipeBlocker.h"
#include "core/FileDescriptor.h"
#include "core/Utf8.h"

namespace kelvra {

namespace {

using Clock = std::chrono::steady_clock;
using Result = ProcessRunner::Result;
using Ending = ProcessRunner::Ending;

// Without a descriptor to wait on (no process descriptor, no cancellation descriptor), the
// exit or the cancellation is only seen by looking again; look this often.
constexpr std::chrono::milliseconds kLookAgain{20};

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

bool makePipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.read = FileDescriptor(fds[0]);
    pipe.write = FileDescriptor(fds[1]);
    return true;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

Result startFailure(std::string description) {
    return {ProcessRunner::kStartFailureStatus, {}, std::move(description), Ending::startFailed};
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

// The parent's ends of a started child's standard streams.
struct ChildStreams {
    FileDescriptor output;
    FileDescriptor error;
    FileDescriptor input; // open only while input remains to be written
};

// Starts the child with the request's streams, directory and environment in a process group of
// its own; its pid and streams, or the reason it could not start.
std::variant<std::pair<pid_t, ChildStreams>, std::string> spawnChild(const ProcessRunner::Request& request) {
    struct stat directoryInfo {};
    if (::stat(request.directory.c_str(), &directoryInfo) != 0)
        return "The working directory " + request.directory + " cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(directoryInfo.st_mode))
        return "The working directory " + request.directory + " is not a folder.";

    const auto argv = CStringArray::commandLine(request.executable, request.arguments);
    std::vector<std::string> environmentEntries;
    try {
        environmentEntries = request.environment.entries();
    } catch (const std::invalid_argument& error) {
        return "Cannot run " + request.executable + ": " + error.what();
    }
    const CStringArray envp(std::move(environmentEntries));

    Pipe out, err, in;
    if (!makePipe(out) || !makePipe(err) || (request.standardInput && !makePipe(in)))
        return "Cannot create pipes for " + request.executable + ": " + std::strerror(errno);

    SpawnSetup setup;
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.directory.c_str());
    if (request.standardInput)
        posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);

    // Own process group (so that an end can reach hooks and helpers too), default signal handling
    // and an empty signal mask whatever the application has set.
    sigset_t allSignals, noSignals;
    sigfillset(&allSignals);
    sigemptyset(&noSignals);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);

    pid_t pid = -1;
    const int spawnError =
        ::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (spawnError != 0)
        return "Cannot run " + request.executable + ": " + std::strerror(spawnError);
    return std::pair{pid, ChildStreams{std::move(out.read), std::move(err.read), std::move(in.write)}};
}

// Feeds a started child its input and gathers its output until it exits, ending its group at
// the time-out or on cancellation: SIGTERM first, SIGKILL after the grace period.
class Supervisor final {
public:
    Supervisor(const ProcessRunner::Request& request, pid_t pid, ChildStreams streams)
        : m_request(request), m_child(pid), m_streams(std::move(streams)),
          m_deadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::clamp(
                                        request.timeout, std::chrono::duration<double>::zero(),
                                        std::chrono::duration<double>(1e8)))) {
        setNonBlocking(m_streams.output.get());
        setNonBlocking(m_streams.error.get());
        if (m_streams.input.isOpen()) {
            setNonBlocking(m_streams.input.get());
            m_pendingInput = *request.standardInput;
            if (m_pendingInput.empty())
                m_streams.input.close();
        }
    }

    Result run() {
        while (!m_child.hasExited()) {
            escalate(Clock::now());
            waitAndTransfer();
        }
        // Everything the child wrote before exiting is in the pipes; take it without waiting for
        // descendants that still hold them open.
        if (m_streams.output.isOpen())
            drainAvailable(m_streams.output.get(), m_output);
        if (m_streams.error.isOpen())
            drainAvailable(m_streams.error.get(), m_error);
        if (m_terminatedAt)
            m_child.signalGroup(SIGKILL); // what is left of a group that was told to end

        const ChildExitWatcher::Exit exit = m_child.reap();
        const std::int32_t status = exit.kind == ChildExitWatcher::Exit::Kind::lost ? -1 : exit.number;
        return {status, toValidUtf8(m_output), toValidUtf8(m_error), m_terminatedAt ? m_endReason : Ending::finished};
    }

private:
    bool isCancelled() const { return m_request.cancellation && m_request.cancellation->isCancelled(); }

    void escalate(Clock::time_point now) {
        if (!m_terminatedAt && (now >= m_deadline || isCancelled())) {
            m_endReason = now >= m_deadline ? Ending::timedOut : Ending::cancelled;
            m_child.signalGroup(SIGTERM);
            m_terminatedAt = now;
        }
        if (m_terminatedAt && !m_killed && now >= *m_terminatedAt + ProcessRunner::kKillGrace) {
            m_child.signalGroup(SIGKILL);
            m_killed = true;
        }
    }

    // How long the next poll may wait: until the next step of the escalation, or shortly where
    // an exit or a cancellation could only be seen by looking again.
    int pollTimeout(nfds_t watched) const {
        Clock::time_point wakeAt = Clock::time_point::max();
        if (!m_terminatedAt)
            wakeAt = m_deadline;
        else if (!m_killed)
            wakeAt = *m_terminatedAt + ProcessRunner::kKillGrace;
        std::optional<std::chrono::milliseconds> wait; // none: until something happens
        if (wakeAt != Clock::time_point::max())
            wait = std::max(std::chrono::milliseconds(0),
                            std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - Clock::now()) +
                                std::chrono::milliseconds(1));
        const bool cancellationUnseen =
            !m_terminatedAt && m_request.cancellation && m_request.cancellation->descriptor() < 0;
        if ((m_child.exitDescriptor() < 0 || cancellationUnseen) && (!wait || *wait > kLookAgain))
            wait = kLookAgain;
        // Both output pipes at end of file and no descriptor to wait on: the child is about to exit.
        if (watched == 0)
            wait = std::chrono::milliseconds(5);
        return wait ? int(std::min<std::int64_t>(wait->count(), 1 << 30)) : -1;
    }

    void waitAndTransfer() {
        pollfd fds[5];
        nfds_t count = 0;
        const auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = {fd, events, 0};
        };
        add(m_streams.output.get(), POLLIN);
        add(m_streams.error.get(), POLLIN);
        add(m_streams.input.get(), POLLOUT);
        add(m_child.exitDescriptor(), POLLIN);
        // Stays readable once cancelled: watched only until the group has been told to end.
        if (!m_terminatedAt && m_request.cancellation)
            add(m_request.cancellation->descriptor(), POLLIN);

        const int ready = ::poll(fds, count, pollTimeout(count));
        if (ready < 0) {
            // Never leave the loop while the child runs: reaping would then wait without the
            // time-out. Look again shortly.
            if (errno != EINTR)
                std::this_thread::sleep_for(kLookAgain);
            return;
        }
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == m_streams.output.get()) {
                if (!drainAvailable(m_streams.output.get(), m_output))
                    m_streams.output.close();
            } else if (fds[i].fd == m_streams.error.get()) {
                if (!drainAvailable(m_streams.error.get(), m_error))
                    m_streams.error.close();
            } else if (fds[i].fd == m_streams.input.get()) {
                writeInput(fds[i].revents);
            }
        }
    }

    void writeInput(short revents) {
        const ssize_t written = ::write(m_streams.input.get(), m_pendingInput.data(), m_pendingInput.size());
        if (written > 0)
            m_pendingInput.remove_prefix(static_cast<std::size_t>(written));
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || m_pendingInput.empty() ||
            (revents & (POLLERR | POLLHUP)))
            m_streams.input.close();
    }

    const ProcessRunner::Request& m_request;
    ChildExitWatcher m_child;
    ChildStreams m_streams;
    std::string_view m_pendingInput;
    std::string m_output;
    std::string m_error;
    const Clock::time_point m_deadline;
    std::optional<Clock::time_point> m_terminatedAt;
    Ending m_endReason = Ending::finished;
    bool m_killed = false;
};

} // namespace

QThreadPool& ProcessRunner::workerPool() {
    // Each run holds a thread for its child's whole life; a pool of its own keeps long children
    // from starving the application's other background work.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(32);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

ProcessRunner::Result ProcessRunner::runBlocking(const Request& request) {
    if (request.cancellation && request.cancellation->isCancelled())
        return {0, {}, {}, Ending::cancelled};
    // Writing input to a child that has stopped reading raises SIGPIPE on this thread.
    SigpipeBlocker sigpipeBlocker;
    auto started = spawnChild(request);
    if (auto* reason = std::get_if<std::string>(&started))
        return startFailure(std::move(*reason));
    auto& [pid, streams] = std::get<0>(started);
    return Supervisor(request, pid, std::move(streams)).run();
}

QCoro::Task<ProcessRunner::Result> ProcessRunner::run(Request request) {
    QFuture<Result> future =
        QtConcurrent::run(&workerPool(), [request = std::move(request)] { return runBlocking(request); });
    Result result = co_await future;
    co_return result;
}

} // namespace kelvra
