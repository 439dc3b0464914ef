#include "crew-kit/CrewSocketListener.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <poll.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketIO.h"
#include "crew-kit/CrewWire.h"

namespace kelvra::crew {

namespace {

constexpr double kAnswerTimeout = 15.0;
constexpr const char* kMalformedText = "Malformed request.";

void writeAnswerAndClose(int fd, const CrewResponse& response) {
    if (auto line = CrewWire::encodeLine(response)) {
        CrewSocketIO::setTimeouts(fd, kAnswerTimeout);
        try {
            CrewSocketIO::writeAll(fd, *line);
        } catch (const CrewSocketError&) {
            // The client gave up waiting; nothing to tell anyone.
        }
    }
    ::close(fd);
}

} // namespace

struct CrewSocketListener::Reply::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<CrewResponse> response;
};

CrewSocketListener::Reply::Reply(std::shared_ptr<State> state) : m_state(std::move(state)) {}

void CrewSocketListener::Reply::operator()(CrewResponse response) const {
    {
        std::lock_guard guard(m_state->mutex);
        if (m_state->response)
            return;
        m_state->response = std::move(response);
    }
    m_state->answered.notify_all();
}

// What connection threads share with the listener. They hold it, not the listener, so a
// destroyed listener leaves them nothing dangling.
struct CrewSocketListener::Shared {
    Handler handler;
    std::atomic<double> requestTimeout{5.0};
    std::atomic<double> handlerDeadline{120.0};
    std::atomic<int> maxConnections{64};

    // Held shared while a handler is being called, exclusively to retire the handler.
    std::shared_mutex handlerGate;
    bool alive = true;

    std::mutex slotsMutex;
    std::condition_variable slotFreed;
    int activeConnections = 0;

    void serve(int fd);
    void releaseSlot() {
        {
            std::lock_guard guard(slotsMutex);
            --activeConnections;
        }
        slotFreed.notify_all();
    }
};

// One listening period: the socket, the pipe that wakes the accept thread, and its stop flag.
struct CrewSocketListener::Run {
    int listenFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};

    ~Run() {
        for (int fd : {listenFd, wakeRead, wakeWrite})
            if (fd >= 0)
                ::close(fd);
    }
};

void CrewSocketListener::Shared::serve(int fd) {
    const auto credentials = CrewSocketIO::peerCredentials(fd);
    if (!credentials || credentials->uid != ::getuid()) {
        ::close(fd);
        return;
    }

    std::optional<CrewRequest> request;
    CrewSocketIO::setTimeouts(fd, requestTimeout.load());
    try {
        request = CrewWire::decodeRequest(CrewSocketIO::readLine(fd, CrewWire::maxLineBytes));
    } catch (const CrewSocketError&) {
    }
    if (!request) {
        writeAnswerAndClose(fd, CrewResponse::failure(kMalformedText));
        return;
    }

    auto state = std::make_shared<Reply::State>();
    {
        std::shared_lock gate(handlerGate);
        if (!alive) {
            ::close(fd);
            return;
        }
        try {
            handler(std::move(*request), Peer{credentials->processID}, Reply(state));
        } catch (...) {
            // A handler that throws has no answer; the client sees the connection close.
        }
    }

    std::unique_lock lock(state->mutex);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(handlerDeadline.load()));
    state->answered.wait_until(lock, deadline, [&] { return state->response.has_value(); });
    if (!state->response) {
        ::close(fd);
        return;
    }
    const CrewResponse response = *state->response;
    lock.unlock();
    writeAnswerAndClose(fd, response);
}

CrewSocketListener::CrewSocketListener(std::string path, Handler handler)
    : m_path(std::move(path)), m_shared(std::make_shared<Shared>()) {
    m_shared->handler = std::move(handler);
}

CrewSocketListener::~CrewSocketListener() {
    stop();
    std::unique_lock gate(m_shared->handlerGate);
    m_shared->alive = false;
}

double CrewSocketListener::requestTimeout() const { return m_shared->requestTimeout.load(); }
void CrewSocketListener::setRequestTimeout(double seconds) { m_shared->requestTimeout = seconds; }
double CrewSocketListener::handlerDeadline() const { return m_shared->handlerDeadline.load(); }
void CrewSocketListener::setHandlerDeadline(double seconds) { m_shared->handlerDeadline = seconds; }
int CrewSocketListener::maxConnections() const { return m_shared->maxConnections.load(); }

void CrewSocketListener::setMaxConnections(int count) {
    {
        std::lock_guard lock(m_shared->slotsMutex);
        m_shared->maxConnections = count < 1 ? 1 : count;
    }
    m_shared->slotFreed.notify_all();
}

bool CrewSocketListener::isRunning() const {
    std::lock_guard guard(m_lock);
    return m_listenFd >= 0;
}

void CrewSocketListener::start() {
    std::lock_guard guard(m_lock);
    if (m_listenFd >= 0)
        return;
    const auto address = CrewSocketIO::address(m_path);
    if (!address)
        throw CrewSocketError(CrewSocketError::Kind::pathTooLong);

    auto run = std::make_shared<Run>();
    run->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (run->listenFd < 0)
        throw CrewSocketError(CrewSocketError::Kind::socketFailed, errno);

    // Only a socket of our own (a stale one, or another instance's) is ours to take over; any
    // other file at the path is somebody's data.
    struct stat existing {};
    if (::lstat(m_path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::getuid())
            throw CrewSocketError(CrewSocketError::Kind::bindFailed, EEXIST);
        ::unlink(m_path.c_str());
    }

    if (::bind(run->listenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0)
        throw CrewSocketError(CrewSocketError::Kind::bindFailed, errno);
    ::chmod(m_path.c_str(), 0600);
    if (::listen(run->listenFd, 32) != 0) {
        const int error = errno;
        ::unlink(m_path.c_str());
        throw CrewSocketError(CrewSocketError::Kind::bindFailed, error);
    }

    std::optional<FileIdentity> boundFile;
    struct stat bound {};
    if (::stat(m_path.c_str(), &bound) == 0)
        boundFile = FileIdentity{bound.st_dev, bound.st_ino};

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        ::unlink(m_path.c_str());
        throw CrewSocketError(CrewSocketError::Kind::socketFailed, error);
    }
    run->wakeRead = pipeFds[0];
    run->wakeWrite = pipeFds[1];
    ::fcntl(run->listenFd, F_SETFL, ::fcntl(run->listenFd, F_GETFL) | O_NONBLOCK);

    m_acceptThread = std::thread([run, shared = m_shared] {
        for (;;) {
            {
                // At capacity, leave further clients in the backlog until a connection ends.
                std::unique_lock lock(shared->slotsMutex);
                shared->slotFreed.wait(lock, [&] {
                    return run->stopping.load() || shared->activeConnections < shared->maxConnections.load();
                });
            }
            if (run->stopping.load())
                return;
            pollfd fds[2] = {{run->listenFd, POLLIN, 0}, {run->wakeRead, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (run->stopping.load())
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            // Drain every pending connection while there is room.
            for (;;) {
                {
                    std::lock_guard lock(shared->slotsMutex);
                    if (shared->activeConnections >= shared->maxConnections.load())
                        break;
                }
                const int fd = ::accept4(run->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                {
                    std::lock_guard lock(shared->slotsMutex);
                    ++shared->activeConnections;
                }
                try {
                    std::thread([shared, fd] {
                        shared->serve(fd);
                        shared->releaseSlot();
                    }).detach();
                } catch (const std::system_error&) {
                    ::close(fd);
                    shared->releaseSlot();
                }
            }
        }
    });

    m_listenFd = run->listenFd;
    m_run = std::move(run);
    m_boundFile = boundFile;
}

void CrewSocketListener::stop() {
    std::shared_ptr<Run> run;
    std::thread acceptThread;
    std::optional<FileIdentity> boundFile;
    {
        std::lock_guard guard(m_lock);
        run = std::move(m_run);
        acceptThread = std::move(m_acceptThread);
        boundFile = m_boundFile;
        m_listenFd = -1;
        m_boundFile.reset();
    }
    if (!run)
        return;
    {
        std::lock_guard lock(m_shared->slotsMutex);
        run->stopping = true;
    }
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(run->wakeWrite, &wake, 1);
    m_shared->slotFreed.notify_all();
    if (acceptThread.joinable())
        acceptThread.join();
    run.reset(); // closes the listening socket

    if (boundFile) {
        struct stat now {};
        if (::stat(m_path.c_str(), &now) == 0 && now.st_dev == boundFile->device && now.st_ino == boundFile->inode)
            ::unlink(m_path.c_str());
    }
}

} // namespace kelvra::crew
