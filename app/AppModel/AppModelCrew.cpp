#include "AppModel/AppModel.h"

#include <algorithm>

#include "AppModel/StartupRun.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

CrewHost::Workspace describeForCrew(const WorkspaceTab& tab) {
    CrewHost::Workspace workspace;
    workspace.id = tab.id();
    workspace.customTitle = tab.customTitle();
    workspace.originDirectory = tab.originDirectory();
    workspace.crewExempt = tab.crewExempt();
    workspace.isolated = tab.isolationContainer().has_value();
    const auto leaves = tab.allLeaves();
    workspace.holdsSwarmOrRace = std::any_of(leaves.begin(), leaves.end(), [](const PaneLeaf& leaf) {
        return leaf.kind == PaneKind::swarm || leaf.kind == PaneKind::race;
    });
    workspace.leafIDs = tab.allLeafIDs();
    return workspace;
}

// The crew's view of the application model. Owned by the model; the crew holds it weakly.
class AppCrewHost final : public CrewHost {
public:
    explicit AppCrewHost(AppModel& model) : m_model(model) {}

    TerminalSession* terminalSession(const Uuid& pane) const override { return m_model.terminalSessions().find(pane); }
    CLIAgentSessionTracker* agentTracker(const Uuid& pane) const override { return m_model.agentTrackers().find(pane); }
    bool crewEnabled() const override { return m_model.settings().crewEnabled; }
    bool crewAutoDelivery() const override { return m_model.settings().crewAutoDelivery; }
    bool crewAutoWorktree() const override { return m_model.settings().crewAutoWorktree; }

    std::vector<Workspace> workspaces() const override {
        std::vector<Workspace> workspaces;
        for (const auto& tab : m_model.tabs())
            workspaces.push_back(describeForCrew(*tab));
        return workspaces;
    }

    std::optional<Workspace> workspaceContaining(const Uuid& pane) const override {
        const auto tab = m_model.workspaceTab(pane);
        return tab ? std::optional(describeForCrew(*tab)) : std::nullopt;
    }

    std::vector<Uuid> terminalPanes() const override {
        std::vector<Uuid> panes;
        for (const auto& [pane, session] : m_model.terminalSessions())
            panes.push_back(pane);
        return panes;
    }

    std::set<std::string> paneNames() const override {
        std::set<std::string> names;
        for (const auto& [pane, tracker] : m_model.agentTrackers()) {
            if (const auto& name = tracker->paneName())
                names.insert(name->toStdString());
        }
        return names;
    }

    void showToast(std::string text, ToastOptions options) override { m_model.showToast(std::move(text), std::move(options)); }
    void removeToast(const std::string& objectID) override { m_model.removeToast(objectID); }
    bool focusPane(const Uuid& pane) override { return m_model.focusPane(pane); }
    void closePane(const Uuid& pane) override { m_model.closePane(pane); }
    std::optional<std::int32_t> shellProcessID(const Uuid& pane) const override {
        const TerminalSession* session = m_model.terminalSessions().find(pane);
        if (!session || session->pty().childPID() < 1)
            return std::nullopt;
        return std::int32_t(session->pty().childPID());
    }
    void bumpAgentStateSoon() override { m_model.bumpAgentStateSoon(); }
    std::optional<Uuid> openCrewWorkerPane(const Uuid& workspace, const CrewMember& near,
                                           const std::string& launchCommand,
                                           const std::optional<std::string>& sourceDirectory,
                                           const CrewLaunchOptions& options) override {
        for (const auto& tab : m_model.tabs()) {
            if (tab->id() == workspace)
                return m_model.openCrewWorkerPane(*tab, near, launchCommand, sourceDirectory, options);
        }
        return std::nullopt;
    }

    // The crew tool's provisioning.
    std::vector<std::string> crewRegisteredCLIs() const override { return m_model.settings().crewRegisteredCLIs; }
    void setCrewRegisteredCLIs(std::vector<std::string> rawValues) override {
        AppSettings settings = m_model.settings();
        settings.crewRegisteredCLIs = std::move(rawValues);
        m_model.setSettings(std::move(settings));
    }
    bool hasSavedAgentAccounts() const override { return !m_model.agentAccounts().state().accounts.empty(); }
    QCoro::Task<void> reprovisionAgentAccounts() override { return m_model.agentAccounts().reprovisionAll(); }
    void openAgentSettings() override { m_model.openSettings(SettingsCategory::agents); }

private:
    AppModel& m_model;
};

} // namespace

std::shared_ptr<CrewHost> AppModel::makeCrewHost() {
    return std::make_shared<AppCrewHost>(*this);
}

bool AppModel::isCrewEligible(const WorkspaceTab& workspace) const {
    return m_crew->isEligible(describeForCrew(workspace));
}

AppModel::TerminalPrelaunch AppModel::planCrewLaunch(const Uuid& pane, const std::optional<std::string>& command,
                                                     const WorkspaceTab& workspace,
                                                     const std::optional<std::string>& sourceDirectory,
                                                     CrewLaunchOptions options) {
    const auto agent = command ? CLIAgent::detect(*command) : std::nullopt;
    if (!agent)
        return {};
    return m_crew->planLaunch(pane, *agent, workspace.id(), isCrewEligible(workspace), sourceDirectory, options);
}

// Every crew change is a change of this model for the views drawn from it.
std::unique_ptr<CrewModel> AppModel::makeCrew(bool hostsServices) {
    auto crew = std::make_unique<CrewModel>(CrewStore(DataPaths::configDirectory() / "crew.json"),
                                            CrewModelOptions{hostsServices, m_scheduler, [this] { return now(); }});
    crew->setApp(m_crewHost);
    // A preset's panes join the crew through the planner; tests may put their own in its place.
    setCrewLaunchPlanner([this](const CrewLaunchRequest& request) -> TerminalPrelaunch {
        return m_crew->planLaunch(request.pane, request.agent, request.workspace, request.isEligible,
                                  request.sourceDirectory, request.options);
    });
    for (const auto signal : {&CrewModel::membersChanged, &CrewModel::mailChanged, &CrewModel::mailRevealChanged,
                              &CrewModel::changed})
        connect(crew.get(), signal, this, &AppModel::willChange);
    return crew;
}

void AppModel::startCrew(StartupRun&) {
    m_crew->start();
}

} // namespace kelvra
