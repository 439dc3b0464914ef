#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kelvra {

// The notification server of the desktop session (org.freedesktop.Notifications on the session
// bus): shows, replaces and closes notifications and reports clicks. Calls never block: a
// notification's id arrives later through the callback. Notifications reach the server, and their
// ids come back, in the order they were asked for. Without a session bus, or with no server
// on it, it is unavailable and every call does nothing.
class DesktopNotificationServer final : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotificationServer(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    // The action a click on the notification's body invokes.
    static constexpr const char* defaultAction = "default";

    // Whether a server runs on the bus or the bus can start one.
    bool isAvailable() const;
    // Shows a notification (replacing `replacesId` when not 0) with a click action; `shown` gets
    // the server's id of it, unless the server refused.
    void notify(quint32 replacesId, const QString& summary, const QString& body,
                std::function<void(quint32)> shown);
    void close(quint32 id);

signals:
    // The user invoked `action` on notification `id` (a click is the default action).
    void actionInvoked(quint32 id, const QString& action);
    // The notification is gone from the screen and the server's history.
    void closed(quint32 id);

private slots:
    void onActionInvoked(quint32 id, const QString& action);
    void onClosed(quint32 id, quint32 reason);

private:
    struct Request final {
        quint32 replacesId;
        QString summary;
        QString body;
        std::function<void(quint32)> shown;
    };
    struct Sent final {
        QDBusPendingCall call;
        std::function<void(quint32)> shown;
    };

    void askCapabilities();
    void send(Request request);
    // Qt may report a later reply first (one whose call was watched after it came back is
    // reported a turn late): ids are handed out only in the order the notifications were sent.
    void deliverAnswered();

    QDBusConnection m_bus;
    // Whether the server reads the body as markup; asked once, before the first notification.
    std::optional<bool> m_readsMarkup;
    // Asked for while the capabilities are on their way.
    std::vector<Request> m_waiting;
    std::deque<Sent> m_sent;
};

} // namespace kelvra
