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

    // Without a configured bus, makes Qt's session connection one that fails at once, so that
    // nothing in the process (Qt's accessibility bridge while the window is built, the
    // notification centre) has libdbus launch a bus: a launch that held up the first window and
    // left a bus daemon running. Call once, right after the application object exists.
    static void refuseAutolaunch();
};

} // namespace kelvra
