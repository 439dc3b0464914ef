#pragma once

#include <QObject>
#include <QString>

namespace kelvra {

class TerminalSession;

// The application-wide "kelvra.terminalNotification": a program in some pane asked to notify
// the user (OSC 9, or an OSC 777 "notify" that is not an agent event). Sessions post, the root
// view listens. The body comes from the terminal stream: it is plain text, already capped in
// length, and must be shown as plain text, never as markup. Main thread only.
class TerminalSessionNotifications final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kName = "kelvra.terminalNotification";

    static TerminalSessionNotifications& instance();

    void post(TerminalSession* session, const QString& body) { emit terminalNotification(session, body); }

signals:
    // A session posted a notification with this body.
    void terminalNotification(kelvra::TerminalSession* session, const QString& body);

private:
    TerminalSessionNotifications() = default;
};

} // namespace kelvra
