#pragma once

#include "AgentAccounts/AgentAccountKind.h"
#include "AgentAccounts/AgentAccountSelection.h"

namespace kelvra {

// The login of the agent running in one pane, as the pane header chip shows it. The application
// model keeps one per terminal pane and replaces it whenever an agent starts there.
struct PaneAgentAccount final {
    AgentAccountKind kind = AgentAccountKind::claude;
    AgentAccountSelection selection = AgentAccountSelection::system();

    bool operator==(const PaneAgentAccount&) const = default;
};

} // namespace kelvra
