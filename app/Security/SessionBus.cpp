#include "Security/SessionBus.h"

#include <QDBusConnection>
#include <QtGlobal>

#include <filesystem>

namespace kelvra {

bool SessionBus::isConfigured() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::error_code error;
    return !runtime.isEmpty() && std::filesystem::is_socket(std::filesystem::path(runtime.toStdString()) / "bus", error);
}

void SessionBus::refuseAutolaunch() {
    if (isConfigured())
        return;
    // An address of a kind libdbus does not know fails without a launch, and Qt keeps that
    // connection as the session bus for the process's life. The variable goes again at once, so
    // that no child process is given it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QDBusConnection::sessionBus();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace kelvra
