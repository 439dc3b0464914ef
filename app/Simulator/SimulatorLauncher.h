#pragma once

#include <optional>
#include <string>

namespace kelvra {

// Boots an iOS Simulator device and opens the Simulator on it. The Simulator and its command-line
// tools exist only on macOS: here the launcher reports itself unavailable and opening does
// nothing, so the tool sidebar never offers the simulator entry.
class SimulatorLauncher final {
public:
    SimulatorLauncher() = delete;

    static bool isAvailable() { return false; }
    // Blocking; any thread. A failed launch is silent.
    static void open(const std::optional<std::string>& preferredUDID);
};

} // namespace kelvra
