#include "CrewTestApp.h"

#include <chrono>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "crew-kit/CrewSocketIO.h"

namespace kelvra::crew::fixture {

CrewTestApp::CrewTestApp(std::string path, bool recognize, std::string refusal) {
    m_listener = std::make_unique<CrewSocketListener>(
        std::move(path), [this, recognize, refusal](CrewRequest request, CrewSocketListener::Peer, CrewSocketListener::Reply reply) {
            std::function<void(const CrewRequest&, CrewSocketListener::Reply)> answer;
            {
                std::lock_guard guard(m_mutex);
                m_received.push_back(request);
                answer = m_answer;
            }
            if (request.op == "hello") {
                reply(recognize ? CrewResponse{true, "Hello Ada.", true, "Ada", "worker", "Be brief."}
                                : CrewResponse{true, refusal, false, std::nullopt, std::nullopt, std::nullopt});
            } else if (answer) {
                answer(request, reply);
            } else {
                reply(CrewResponse::success("did " + request.op));
            }
        });
}

CrewTestApp::~CrewTestApp() { m_listener.reset(); }

std::vector<CrewRequest> CrewTestApp::received() const {
    std::lock_guard guard(m_mutex);
    return m_received;
}

std::size_t CrewTestApp::count(const std::string& op) const {
    std::lock_guard guard(m_mutex);
    std::size_t n = 0;
    for (const auto& request : m_received)
        n += request.op == op;
    return n;
}

void CrewTestApp::setAnswer(std::function<void(const CrewRequest&, CrewSocketListener::Reply)> answer) {
    std::lock_guard guard(m_mutex);
    m_answer = std::move(answer);
}

void Latch::open() {
    {
        std::lock_guard guard(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

void Latch::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_open; });
}

bool Latch::waitFor(double seconds) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_open; });
}

std::string rawExchange(const std::string& path, const std::string& bytes, bool shutWrite, double timeoutSeconds) {
    const auto address = CrewSocketIO::address(path);
    if (!address)
        throw std::runtime_error("bad path");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    CrewSocketIO::setTimeouts(fd, timeoutSeconds);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    if (!bytes.empty())
        (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (shutWrite)
        ::shutdown(fd, SHUT_WR);
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return received;
}

} // namespace kelvra::crew::fixture
