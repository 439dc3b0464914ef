#include "crew-kit/CrewSocketIO.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketPaths.h"

namespace kelvra::crew::CrewSocketIO {

namespace {

// A failed read or write: an expired time-out, or a connection that is no use any more.
[[noreturn]] void throwTransferFailure(int error) {
    if (error == EAGAIN || error == EWOULDBLOCK)
        throw CrewSocketError(CrewSocketError::Kind::timedOut);
    throw CrewSocketError(CrewSocketError::Kind::closed);
}

} // namespace

std::optional<sockaddr_un> address(std::string_view path) {
    if (path.empty() || path.size() > CrewSocketPaths::maxPathBytes)
        return std::nullopt;
    static_assert(sizeof(sockaddr_un{}.sun_path) > CrewSocketPaths::maxPathBytes);
    sockaddr_un result{};
    result.sun_family = AF_UNIX;
    std::memcpy(result.sun_path, path.data(), path.size());
    return result;
}

void setTimeouts(int fd, double seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(std::floor(seconds));
    value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1'000'000.0);
    if (value.tv_sec == 0 && value.tv_usec == 0)
        value.tv_usec = 1; // zero would mean "wait for ever"
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throwTransferFailure(errno);
        if (count == 0)
            throw CrewSocketError(CrewSocketError::Kind::closed);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

std::string readLine(int fd, std::size_t maxBytes) {
    char buffer[16384];
    std::string gathered;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throwTransferFailure(errno);
        if (count == 0) {
            if (gathered.empty())
                throw CrewSocketError(CrewSocketError::Kind::closed);
            return gathered;
        }
        const std::string_view block(buffer, static_cast<std::size_t>(count));
        if (const auto feed = block.find('\n'); feed != std::string_view::npos) {
            gathered.append(block.substr(0, feed));
            return gathered;
        }
        gathered.append(block);
        if (gathered.size() > maxBytes)
            throw CrewSocketError(CrewSocketError::Kind::malformed);
    }
}

std::optional<PeerCredentials> peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    // The kernel reports an unknown peer as uid -1.
    if (credentials.uid == static_cast<uid_t>(-1))
        return std::nullopt;
    PeerCredentials result;
    result.uid = credentials.uid;
    if (credentials.pid > 0)
        result.processID = credentials.pid;
    return result;
}

} // namespace kelvra::crew::CrewSocketIO
