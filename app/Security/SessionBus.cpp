#include "Security/SessionBus.h"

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

} // namespace kelvra
