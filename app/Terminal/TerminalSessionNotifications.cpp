#include "Terminal/TerminalSessionNotifications.h"

namespace kelvra {

TerminalSessionNotifications& TerminalSessionNotifications::instance() {
    // Never destroyed, so a session that posts while the application shuts down finds it.
    static auto* center = new TerminalSessionNotifications;
    return *center;
}

} // namespace kelvra

#include "moc_TerminalSessionNotifications.cpp"
