#pragma once

#include <set>
#include <span>
#include <vector>

#include "AgentAccounts/AgentAccountsState.h"
#include "AgentAccounts/AgentLaunchChoice.h"

namespace kelvra {

// Turns the agents a launch menu offers into its rows, one per login for the kinds with extra
// logins. Used by the new-tab menu and the per-pane launcher; a pure function of the state.
class AgentLaunchChoices final {
public:
    AgentLaunchChoices() = delete;

    static constexpr const char* systemAccountLabel = "System account";

    // In the order of `agents`. A plain row when accounts do not apply (the launch is made inside
    // an isolation container), the agent has no kind, the user manages the kind's folder, or the
    // kind has no accounts; otherwise the default row (labelled with the default login), then the
    // system login when an account is the default, then every other account in stored order.
    static std::vector<AgentLaunchChoice> rows(std::span<const CLIAgent> agents, const AgentAccountsState& state,
                                               bool accountsApply, const std::set<AgentAccountKind>& userManaged);
};

} // namespace kelvra
