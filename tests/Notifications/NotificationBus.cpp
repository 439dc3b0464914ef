#include "NotificationBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra::test {

namespace {

// Set in the child to the private bus's address (the test environment replaces the bus variable).
constexpr const char* kBusVariable = "NOTIFICATION_TEST_BUS";

// sh bus.sh <command...>: the command on a private bus whose notification daemon already runs.
constexpr const char* kScript = R"sh(set -e
case "$1" in
run)
    shift
    exec dbus-run-session -- sh "$0" start "$@" 2>&1
    ;;
start)
    shift
    /usr/bin/python3 -m dbusmock --template notification_daemon >/dev/null 2>&1 &
    gdbus wait --session --timeout 20 org.freedesktop.Notifications
    export NOTIFICATION_TEST_BUS="$DBUS_SESSION_BUS_ADDRESS"
    exec "$@"
    ;;
esac
)sh";

QDBusMessage mockCall(const QString& method) {
    return QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                          "org.freedesktop.DBus.Mock", method);
}

} // namespace

bool NotificationBus::enter() {
    if (const char* bus = std::getenv(kBusVariable)) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
        return true;
    }
    const TempDir home("kelvra-notification-bus");
    const auto script = home.write("bus.sh", kScript);
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const auto result = runProgram({"/bin/sh", script.string(), "run", std::filesystem::read_symlink("/proc/self/exe").string(),
                                    std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name()},
                                   home.path());
    if (result.status != 0 || result.output.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << "the test failed on the private bus (exit " << result.status << "):\n" << result.output;
    return false;
}

std::vector<NotificationBus::Call> NotificationBus::calls(const QString& method) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(mockCall("GetCalls"));
    std::vector<Call> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        Call call;
        list.beginStructure();
        list >> time >> call.method;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            call.arguments.push_back(value.variant());
        }
        list.endArray();
        list.endStructure();
        if (call.method == method)
            found.push_back(std::move(call));
    }
    list.endArray();
    return found;
}

void NotificationBus::click(quint32 id) {
    QDBusMessage emitSignal = mockCall("EmitSignal");
    emitSignal << QString("org.freedesktop.Notifications") << QString("ActionInvoked") << QString("us")
               << QVariantList{QVariant::fromValue(id), QString("default")};
    QDBusConnection::sessionBus().call(emitSignal);
}

} // namespace kelvra::test
