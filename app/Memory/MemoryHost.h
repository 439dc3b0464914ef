#pragma once

#include "AppModel/Toast.h"
#include "core/Uuid.h"

#include <string>
#include <vector>

namespace kelvra {

class CLIAgentSessionTracker;
class TerminalSession;
struct AppSettings;

// What the memory model reads of its owner, the application model, and the one thing it asks of
// it (a toast). The owner implements it; the model holds it weakly.
class MemoryHost {
public:
    virtual ~MemoryHost() = default;

    // Every terminal leaf of every workspace, workspaces in order, leaves in tree order.
    virtual std::vector<Uuid> terminalPaneIDs() const = 0;
    virtual TerminalSession* terminalSession(const Uuid& pane) const = 0;
    virtual CLIAgentSessionTracker* agentTracker(const Uuid& pane) const = 0;
    virtual const AppSettings& settings() const = 0;
    virtual void showToast(std::string text, ToastOptions options) = 0;
};

} // namespace kelvra
