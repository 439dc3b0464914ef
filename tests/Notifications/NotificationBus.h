#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <vector>

namespace kelvra::test {

// A private session bus with python-dbusmock's notification daemon on it, for tests of
// notification clients. A test begins with `if (!test::NotificationBus::enter()) return;`: in the
// test process the call runs the same test again in a child under dbus-run-session, fails the test
// with the child's output when the child fails, and returns false; in the child it returns true.
class NotificationBus final {
public:
    struct Call final {
        QString method;
        QVariantList arguments;
    };

    static bool enter();
    // The calls the daemon has received so far, of one method.
    static std::vector<Call> calls(const QString& method);
    // The user clicks notification `id` (its default action).
    static void click(quint32 id);
};

} // namespace kelvra::test
