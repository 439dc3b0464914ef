#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "AgentAccounts/AgentAccountSelection.h"
#include "AgentAccounts/AgentAccountsState.h"

namespace kelvra {

// What the application model records for a terminal pane when it registers it: its login pins,
// each kind's default at that moment, and whether its shell follows later changes of the default
// (it re-reads the shell-state file before each command). Fixed for the pane's life.
struct PaneAccountSpawn final {
    std::map<AgentAccountKind, AgentAccountSelection> pinned;
    std::map<AgentAccountKind, AgentAccountSelection> defaultsAtSpawn;
    bool followsDefaultSwitches = false;

    bool operator==(const PaneAccountSpawn&) const = default;

    // The login an agent of `kind` started in the pane really runs under: an override in its
    // command line first, then (none) a folder the user exported, then the pin, then the current
    // or the recorded default. None when the application cannot tell: the user manages the
    // variable, or the command names a folder that is no account of the kind.
    std::optional<AgentAccountSelection> selection(AgentAccountKind kind, std::optional<std::string_view> command,
                                                   const AgentAccountsState& state, bool userExported) const;
};

} // namespace kelvra
