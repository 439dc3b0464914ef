#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kelvra {

// Where the release updater looks for releases and how often. The application model builds it
// with these defaults.
struct ReleaseUpdaterConfiguration final {
    std::string owner = "Marquelint";
    std::string repo = "kelvra-ide";
    // The one build that updates itself; every other build only reports.
    std::string productionBundleIdentifier = "com.marquelint.KelvraIDE";
    // The signer a new build must name; none where builds are not signed by a developer team.
    std::optional<std::string> developerTeamIdentifier;
    std::chrono::milliseconds launchDelay{20'000};
    std::chrono::milliseconds checkInterval{3'600'000};
};

} // namespace kelvra
