#pragma once

namespace kelvra {

// The desktop's session bus, as this process was given it.
class SessionBus final {
public:
    // True when the environment names a session bus, or the user bus listens in the runtime
    // directory. Asked for the session bus without either, libdbus launches a private bus for the
    // X display (autolaunch): a bus daemon, and any keyring then activated on it, started on the
    // way to the first window, for a keyring the desktop's login never unlocked.
    static bool isConfigured();
};

} // namespace kelvra
