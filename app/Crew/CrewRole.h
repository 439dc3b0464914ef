#pragma once

#include <optional>
#include <string_view>

namespace kelvra {

// A crew member's role, stored and sent as its name: the one orchestrator of a workspace has the
// overview and starts workers; every other member is a worker.
enum class CrewRole { orchestrator, worker };

// "orchestrator" or "worker".
std::string_view rawValue(CrewRole role);
// None for anything but the two role words (exact, case-sensitive).
std::optional<CrewRole> crewRoleFromRawValue(std::string_view raw);

} // namespace kelvra
