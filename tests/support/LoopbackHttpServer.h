#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class QTcpServer;
class QTcpSocket;

namespace kelvra::test {

// A real HTTP/1.1 server on 127.0.0.1 (a port of the system's choosing) standing in for a remote
// service: it answers each request with the next scripted response, or a handler's, and records
// every request it received. Runs on the thread that made it, whose event loop must turn while a
// client waits (QCoro::waitFor, test::waitUntil). One request per connection.
//
// Also usable as an HTTP proxy: a request for an absolute URL is recorded with that URL as its
// target, so a test can see what a client would send to a host it cannot reach.
class LoopbackHttpServer final {
public:
    struct Request {
        std::string method;
        std::string target; // as sent: a path, or an absolute URL through a proxy
        std::string path;   // the target's path, without query
        std::map<std::string, std::string> headers; // names lower-cased
        std::string body;

        std::optional<std::string> header(const std::string& name) const;
        nlohmann::json json() const; // the body parsed; throws when it is not JSON
    };

    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        static Response json(const nlohmann::json& body, int status = 200);
        static Response text(std::string body, int status, std::string contentType = "text/plain");
        // No answer at all: the request is recorded and the connection left open.
        static constexpr int kNeverStatus = 0;
        static Response never() { return {kNeverStatus, {}, {}}; }
    };

    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    // Scripted responses, used in order; with none left the handler answers, and without one a
    // 500 says the script ran out.
    void enqueue(Response response);
    void setHandler(Handler handler);

    const std::vector<Request>& requests() const { return m_requests; }

    // A port on 127.0.0.1 that nothing listens on (a connection to it is refused).
    static std::uint16_t closedPort();

private:
    void accept();
    void read(QTcpSocket* socket);
    Response answer(const Request& request);

    std::unique_ptr<QTcpServer> m_server;
    std::map<QTcpSocket*, std::string> m_buffers;
    std::deque<Response> m_script;
    Handler m_handler;
    std::vector<Request> m_requests;
};

} // namespace kelvra::test
