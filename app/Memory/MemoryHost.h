#pragma once

#include "AppModel/Toast.h"
#include "Agents/CLIAgent.h"
#include "core/Uuid.h"

#include <string>
#include <vector>

namespace kelvra {

class CLIAgentSessionTracker;
class TerminalSession;
struct AppSettings;

// What the memory model reads of its owner, the application model, and what it asks of it
// (toasts, staging a prompt, the recycle review sheet). The owner implements it; the model holds
// it weakly.
class MemoryHost {
public:
    virtual ~MemoryHost() = default;

    // Every terminal leaf of every workspace, workspaces in order, leaves in tree order.
    virtual std::vector<Uuid> terminalPaneIDs() const = 0;
    virtual TerminalSession* terminalSession(const Uuid& pane) const = 0;
    virtual CLIAgentSessionTracker* agentTracker(const Uuid& pane) const = 0;
    virtual const AppSettings& settings() const = 0;
    virtual void showToast(std::string text, ToastOptions options) = 0;
    virtual void removeToast(const std::string& objectID) = 0;
    // Focuses the pane and stages the text in its input without sending it; false (after its own
    // error toast) when the pane is gone.
    virtual bool injectPrompt(const Uuid& pane, const std::string& text) = 0;
    // Opens the window's sheet on the review of a recycle proposal.
    virtual void presentRecycleReview(const Uuid& pane, CLIAgent agent, const std::string& clearCommand,
                                      const std::string& briefing, bool distilled) = 0;
};

} // namespace kelvra
