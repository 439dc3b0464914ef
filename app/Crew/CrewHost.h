#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "AppModel/Toast.h"
#include "Crew/CrewLaunchOptions.h"
#include "Crew/CrewMember.h"
#include "Swarm/SwarmPaneSource.h"
#include "core/Uuid.h"

namespace kelvra {

// What the crew model uses of the application model: the crew settings, the workspaces, each
// pane's session and agent tracker, and the toasts. The application model gives the crew one and
// keeps it for its own life; the crew holds it weakly, and without it every crew operation takes
// its application-gone path.
class CrewHost : public SwarmPaneSource {
public:
    // One workspace as the crew sees it.
    struct Workspace {
        Uuid id;
        std::optional<std::string> customTitle;
        std::optional<std::string> originDirectory;
        bool crewExempt = false;
        bool isolated = false;         // runs in a container
        bool holdsSwarmOrRace = false; // a swarm or race pane in any of its pane tabs
        std::vector<Uuid> leafIDs;     // every pane of every pane tab, in pane-tab order
    };

    virtual bool crewEnabled() const = 0;
    virtual bool crewAutoDelivery() const = 0;
    virtual bool crewAutoWorktree() const = 0;
    virtual std::vector<Workspace> workspaces() const = 0;
    virtual std::optional<Workspace> workspaceContaining(const Uuid& pane) const = 0;
    // Every pane that has a terminal session.
    virtual std::vector<Uuid> terminalPanes() const = 0;
    // The names the panes' agent trackers hold.
    virtual std::set<std::string> paneNames() const = 0;
    virtual void showToast(std::string text, ToastOptions options) = 0;
    virtual void removeToast(const std::string& objectID) = 0;
    virtual bool focusPane(const Uuid& pane) = 0;
    virtual void closePane(const Uuid& pane) = 0;
    // The process id of the pane's shell; none before it started.
    virtual std::optional<std::int32_t> shellProcessID(const Uuid& pane) const = 0;
    virtual void bumpAgentStateSoon() = 0;
    // A new terminal pane for a worker near `near`'s pane, in the workspace with that id, its agent
    // planned by the crew with `options`; none when the workspace or the member's pane is gone.
    virtual std::optional<Uuid> openCrewWorkerPane(const Uuid& workspace, const CrewMember& near,
                                                   const std::string& launchCommand,
                                                   const std::optional<std::string>& sourceDirectory,
                                                   const CrewLaunchOptions& options) = 0;

    // The crew tool's provisioning: the command lines offered once (the setting, saved when set),
    // the saved agent accounts and the settings page of the agents.
    virtual std::vector<std::string> crewRegisteredCLIs() const = 0;
    virtual void setCrewRegisteredCLIs(std::vector<std::string> rawValues) = 0;
    virtual bool hasSavedAgentAccounts() const = 0;
    virtual QCoro::Task<void> reprovisionAgentAccounts() = 0;
    virtual void openAgentSettings() = 0;
};

} // namespace kelvra
