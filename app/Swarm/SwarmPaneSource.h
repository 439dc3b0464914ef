#pragma once

#include "core/Uuid.h"

namespace kelvra {

class CLIAgentSessionTracker;
class TerminalSession;

// Where a member link looks a pane's terminal session and agent tracker up, on every use: the
// application model, reached through a weak pointer so that a closed pane or a model that is
// gone turns every answer into its pane-gone form.
class SwarmPaneSource {
public:
    virtual ~SwarmPaneSource() = default;
    // Null when the pane has none.
    virtual TerminalSession* terminalSession(const Uuid& pane) const = 0;
    virtual CLIAgentSessionTracker* agentTracker(const Uuid& pane) const = 0;
};

} // namespace kelvra
