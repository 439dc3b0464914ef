#pragma once

#include <optional>
#include <string>

#include "Crew/CrewAssignment.h"
#include "Crew/CrewPlacement.h"

namespace kelvra {

// What the caller of the crew's launch planning asks for a new agent pane. The ordinary launch
// paths pass the defaults; continuing an agent on another account passes `sameCheckout`; a
// spawn request passes its validated name and its assignment.
struct CrewLaunchOptions final {
    CrewPlacement placement = CrewPlacement::automatic;
    std::optional<std::string> requestedName; // already a valid callsign; none: pick one
    std::optional<CrewAssignment> assignment; // handed over once the agent is up

    bool operator==(const CrewLaunchOptions&) const = default;
};

} // namespace kelvra
