#include "crew-kit/CrewSocketClient.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketIO.h"
#include "crew-kit/CrewWire.h"
#include "core/FileDescriptor.h"

namespace kelvra::crew::CrewSocketClient {

CrewResponse send(const CrewRequest& request, const std::string& socketPath, double timeoutSeconds) {
    using Kind = CrewSocketError::Kind;
    const auto address = CrewSocketIO::address(socketPath);
    if (!address)
        throw CrewSocketError(Kind::pathTooLong);

    struct stat file {};
    if (::stat(socketPath.c_str(), &file) != 0)
        throw CrewSocketError(Kind::connectFailed, errno);
    if (!S_ISSOCK(file.st_mode))
        throw CrewSocketError(Kind::connectFailed, ENOTSOCK);
    if (file.st_uid != ::getuid())
        throw CrewSocketError(Kind::connectFailed, EPERM);

    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        throw CrewSocketError(Kind::socketFailed, errno);
    CrewSocketIO::setTimeouts(socket.get(), timeoutSeconds);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0)
        throw CrewSocketError(Kind::connectFailed, errno);
    const auto peer = CrewSocketIO::peerCredentials(socket.get());
    if (!peer || peer->uid != ::getuid())
        throw CrewSocketError(Kind::connectFailed, EPERM);

    const auto line = CrewWire::encodeLine(request);
    if (!line)
        throw CrewSocketError(Kind::malformed);
    CrewSocketIO::writeAll(socket.get(), *line);
    const auto response = CrewWire::decodeResponse(CrewSocketIO::readLine(socket.get(), CrewWire::maxLineBytes));
    if (!response)
        throw CrewSocketError(Kind::malformed);
    return *response;
}

} // namespace kelvra::crew::CrewSocketClient
