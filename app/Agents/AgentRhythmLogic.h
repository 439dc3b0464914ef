#pragma once

#include <map>
#include <optional>
#include <vector>

#include "Agents/CLIAgent.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

class CLIAgentSessionTracker;

// Which agent sets the rhythm of a group of panes (a pane tab, a workspace).
namespace AgentRhythmLogic {

// The agent of the first pane, in the given order, whose tracker counts as working at `at`.
std::optional<CLIAgent> runningAgent(const std::vector<Uuid>& leafIDs,
                                     const std::map<Uuid, const CLIAgentSessionTracker*>& trackers, Date at);

} // namespace AgentRhythmLogic
} // namespace kelvra
