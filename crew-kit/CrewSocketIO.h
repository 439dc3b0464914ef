#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

namespace kelvra::crew {

// The socket routines the crew listener and client share. Every routine works on a blocking
// descriptor whose time-outs bound each single read and write.
namespace CrewSocketIO {

// A Unix socket address for the path, or none when the path is empty or longer than
// CrewSocketPaths::maxPathBytes.
std::optional<sockaddr_un> address(std::string_view path);

// Sets the receive and the send time-out. Callers pass positive, finite values.
void setTimeouts(int fd, double seconds);

// Writes every byte; a closed peer is an error, never SIGPIPE. Throws CrewSocketError
// (timedOut when the send time-out expires, closed otherwise).
void writeAll(int fd, std::string_view bytes);

// The bytes before the first line feed (anything after it is dropped), or everything up to end
// of stream when no line feed came. Throws CrewSocketError: closed when the peer sent nothing,
// timedOut, or malformed when more than maxBytes came without a line feed.
std::string readLine(int fd, std::size_t maxBytes);

struct PeerCredentials {
    uid_t uid = 0;
    std::optional<std::int32_t> processID; // absent when the system does not tell
};

// The connected peer's credentials, or none when the system cannot tell them.
std::optional<PeerCredentials> peerCredentials(int fd);

} // namespace CrewSocketIO
} // namespace kelvra::crew
