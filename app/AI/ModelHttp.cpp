#include "AI/ModelHttp.h"

#include <memory>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QCoro/QCoroNetworkReply>

#include "AI/ModelTransportError.h"

namespace kelvra {

QNetworkAccessManager& ModelHttp::sharedManager() {
    // A manager and its replies belong to one thread: one per thread that makes requests,
    // gone with the application (main thread) or with its thread.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QCoreApplication* application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread())
            manager->setParent(application);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager, &QObject::deleteLater);
    }
    return *manager;
}

QCoro::Task<ModelHttp::Response> ModelHttp::post(QUrl url, Headers headers, std::string body) {
    QNetworkRequest request(url);
    request.setTransferTimeout(int(std::chrono::milliseconds(kTransferTimeout).count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sharedManager().post(request, QByteArray::fromStdString(body)), [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();

    // Connection and proxy failures number below the content errors, which carry an HTTP status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool lostConnection = reply->error() != QNetworkReply::NoError &&
                                reply->error() < QNetworkReply::ContentAccessDenied;
    if (!status.isValid() || lostConnection)
        throw ModelTransportError(reply->errorString().toStdString());
    co_return Response{status.toInt(), reply->readAll().toStdString()};
}

} // namespace kelvra
