#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QUrl>
#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace kelvra {

// The transport of every language-model request: one POST of a JSON body on the thread's shared
// network manager, a 60-second transfer time-out, no retries and no redirects (a key must never
// follow a redirect to another host).
class ModelHttp final {
public:
    ModelHttp() = delete;

    struct Response {
        int status = 0;
        std::string body;
    };
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    static constexpr std::chrono::seconds kTransferTimeout{60};

    // Resumes on the calling thread, which needs a running event loop. Any HTTP status is a
    // response; throws ModelTransportError when none came.
    static QCoro::Task<Response> post(QUrl url, Headers headers, std::string body);

private:
    static QNetworkAccessManager& sharedManager();
};

} // namespace kelvra
