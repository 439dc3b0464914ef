#include "LoopbackHttpServer.h"

#include <stdexcept>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kelvra::test {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string trimmedField(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

// The request when the buffer holds a whole one (head and Content-Length body), and how many
// bytes it took.
std::optional<std::pair<LoopbackHttpServer::Request, std::size_t>> parseRequest(const std::string& buffer) {
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return std::nullopt;
    LoopbackHttpServer::Request request;
    std::size_t lineStart = 0;
    std::size_t lineEnd = buffer.find("\r\n");
    const std::string requestLine = buffer.substr(0, lineEnd);
    const std::size_t space1 = requestLine.find(' ');
    const std::size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.path = QUrl(QString::fromStdString(request.target)).path().toStdString();
    while (lineEnd < headEnd) {
        lineStart = lineEnd + 2;
        lineEnd = buffer.find("\r\n", lineStart);
        const std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lowered(line.substr(0, colon))] = trimmedField(line.substr(colon + 1));
    }
    std::size_t length = 0;
    if (const auto found = request.header("content-length"))
        length = std::stoul(*found);
    const std::size_t total = headEnd + 4 + length;
    if (buffer.size() < total)
        return std::nullopt;
    request.body = buffer.substr(headEnd + 4, length);
    return std::make_pair(std::move(request), total);
}

} // namespace

std::optional<std::string> LoopbackHttpServer::Request::header(const std::string& name) const {
    const auto found = headers.find(lowered(name));
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

nlohmann::json LoopbackHttpServer::Request::json() const {
    return nlohmann::json::parse(body);
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::json(const nlohmann::json& body, int status) {
    return {status, {{"Content-Type", "application/json"}}, body.dump()};
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::text(std::string body, int status,
                                                                std::string contentType) {
    return {status, {{"Content-Type", std::move(contentType)}}, std::move(body)};
}

LoopbackHttpServer::LoopbackHttpServer() : m_server(std::make_unique<QTcpServer>()) {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the loopback HTTP server cannot listen: " + m_server->errorString().toStdString());
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

std::uint16_t LoopbackHttpServer::port() const {
    return m_server->serverPort();
}

std::string LoopbackHttpServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

void LoopbackHttpServer::enqueue(Response response) {
    m_script.push_back(std::move(response));
}

void LoopbackHttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

std::uint16_t LoopbackHttpServer::closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    const std::uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Sockets are children of the server: they go with it, whatever state they are in.
        m_buffers[socket];
        QObject::connect(socket, &QTcpSocket::readyRead, m_server.get(), [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, m_server.get(), [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::read(QTcpSocket* socket) {
    std::string& buffer = m_buffers[socket];
    buffer += socket->readAll().toStdString();
    auto parsed = parseRequest(buffer);
    if (!parsed)
        return;
    buffer.erase(0, parsed->second);
    m_requests.push_back(std::move(parsed->first));
    const Response response = answer(m_requests.back());
    if (response.status == Response::kNeverStatus)
        return; // the connection stays open without an answer until the server goes

    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    reply += response.body;
    socket->write(reply.data(), qint64(reply.size()));
    socket->disconnectFromHost();
}

LoopbackHttpServer::Response LoopbackHttpServer::answer(const Request& request) {
    if (!m_script.empty()) {
        Response next = std::move(m_script.front());
        m_script.pop_front();
        return next;
    }
    if (m_handler)
        return m_handler(request);
    return Response::text("no scripted response left", 500);
}

} // namespace kelvra::test
