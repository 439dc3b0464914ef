#include "DesktopNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <utility>

namespace kelvra {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kDefaultTimeout = -1;

} // namespace

DesktopNotificationServer::DesktopNotificationServer(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    m_bus.connect(service, path, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(quint32, QString)));
    m_bus.connect(service, path, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(quint32, quint32)));
}

bool DesktopNotificationServer::isAvailable() const {
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QString name = QString::fromLatin1(service);
    if (m_bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = m_bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

void DesktopNotificationServer::notify(quint32 replacesId, const QString& summary, const QString& body,
                                       std::function<void(quint32)> shown) {
    if (!m_bus.isConnected())
        return;
    Request request{replacesId, summary, body, std::move(shown)};
    if (m_readsMarkup) {
        send(std::move(request));
        return;
    }
    m_waiting.push_back(std::move(request));
    if (m_waiting.size() == 1)
        askCapabilities();
}

void DesktopNotificationServer::askCapabilities() {
    // Whether the body is read as markup decides how it must be written.
    const QDBusMessage capabilities =
        QDBusMessage::createMethodCall(service, path, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        m_readsMarkup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
        for (Request& request : std::exchange(m_waiting, {}))
            send(std::move(request));
        w->deleteLater();
    });
}

void DesktopNotificationServer::send(Request request) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("desktop-entry"), QStringLiteral("kelvra-ide")}};
    // Agent messages are outside text: markup in them must show as typed.
    const QString text = *m_readsMarkup ? request.body.toHtmlEscaped() : request.body;
    call << QStringLiteral("KelvraIDE") << request.replacesId << QString() << request.summary << text
         << QStringList{QString::fromLatin1(defaultAction), QStringLiteral("Show")} << hints << kDefaultTimeout;
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    m_sent.push_back({pending, std::move(request.shown)});
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        deliverAnswered();
        w->deleteLater();
    });
}

void DesktopNotificationServer::deliverAnswered() {
    while (!m_sent.empty() && m_sent.front().call.isFinished()) {
        Sent answered = std::move(m_sent.front());
        m_sent.pop_front();
        const QDBusPendingReply<quint32> reply = answered.call;
        if (reply.isValid() && answered.shown)
            answered.shown(reply.value());
    }
}

void DesktopNotificationServer::close(quint32 id) {
    if (!m_bus.isConnected() || id == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call);
}

void DesktopNotificationServer::onActionInvoked(quint32 id, const QString& action) {
    emit actionInvoked(id, action);
}

void DesktopNotificationServer::onClosed(quint32 id, quint32) {
    emit closed(id);
}

} // namespace kelvra

#include "moc_DesktopNotificationServer.cpp"
