#include "Agents/AgentRhythmLogic.h"

#include "Agents/CLIAgentSessionTracker.h"

namespace kelvra::AgentRhythmLogic {

std::optional<CLIAgent> runningAgent(const std::vector<Uuid>& leafIDs,
                                     const std::map<Uuid, const CLIAgentSessionTracker*>& trackers, Date at) {
    for (const Uuid& id : leafIDs) {
        const auto it = trackers.find(id);
        if (it == trackers.end() || !it->second)
            continue;
        const CLIAgentSessionTracker& tracker = *it->second;
        if (tracker.agent() && tracker.isWorking(at))
            return tracker.agent();
    }
    return std::nullopt;
}

} // namespace kelvra::AgentRhythmLogic
