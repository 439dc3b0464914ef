#include "AppModel/AppModel.h"

#include "Assistant/AssistantWorkspaceTools.h"
#include "Crew/CrewModel.h"
#include "Panes/PaneRect.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

// Where the worker's pane comes from: the folder it starts in, and the session it copies.
struct WorkerSource {
    const TerminalSession* session = nullptr;
    std::optional<std::string> fallbackDirectory;
};

// A container's pane works in its folder on the host; the worker runs on the host too.
std::optional<std::string> workerDirectory(const WorkerSource& source, const std::optional<std::string>& sourceDirectory) {
    if (sourceDirectory)
        return sourceDirectory;
    if (source.session)
        return source.session->isolation() ? source.session->hostWorkingDirectory()
                                           : source.session->workingDirectory();
    return source.fallbackDirectory;
}

} // namespace

std::optional<Uuid> AppModel::openCrewWorkerPane(WorkspaceTab& workspace, const CrewMember& near,
                                                 const std::string& launchCommand,
                                                 const std::optional<std::string>& sourceDirectory,
                                                 const CrewLaunchOptions& options) {
    const auto paneTabIndex = workspace.paneTabIndex(near.paneID);
    if (!paneTabIndex)
        return std::nullopt;
    const auto agent = CLIAgent::detect(launchCommand);
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};

    // Registration comes before the pane enters the layout, so its view finds the session.
    const auto registerWorker = [&](const WorkerSource& source, bool nativeTerminal) {
        const std::optional<std::string> directory = workerDirectory(source, sourceDirectory);
        const bool eligible = isCrewEligible(workspace) && !(source.session && source.session->isolation());
        const std::optional<IsolationSpec> isolation =
            source.session ? source.session->isolation() : std::optional<IsolationSpec>();
        TerminalPrelaunch prelaunch;
        if (agent)
            prelaunch = m_crew->planLaunch(leaf.id, *agent, workspace.id(), eligible, directory, options);
        registerTerminal(leaf.id, directory, launchCommand, nativeTerminal, isolation, {}, std::move(prelaunch));
    };

    const WorkspaceTab::PaneTab& nearTab = workspace.paneTabs()[std::size_t(*paneTabIndex)];
    const std::vector<Uuid> order = nearTab.paneTree.leafIds();
    if (int(order.size()) <= crewSplitPaneLimit) {
        const auto target = AssistantWorkspaceTools::largestLeafTarget(
            nearTab.paneTree.leafFrames(PaneRect{0, 0, defaultGridWidth, defaultGridHeight}), order);
        const auto location = target ? locatePane(target->paneID) : std::nullopt;
        if (location) {
            WorkspaceTab& targetWorkspace = *m_tabs[std::size_t(location->first)];
            registerWorker(WorkerSource{m_terminalSessions.find(target->paneID), std::nullopt}, false);
            std::vector<WorkspaceTab::PaneTab> paneTabs = targetWorkspace.paneTabs();
            WorkspaceTab::PaneTab& paneTab = paneTabs[std::size_t(location->second)];
            paneTab.paneTree = paneTab.paneTree.splitting(
                target->paneID, target->preferHorizontal ? SplitDirection::right : SplitDirection::down, leaf);
            targetWorkspace.setPaneTabs(std::move(paneTabs));
            persistSessionSoon();
            if (agent)
                markPaneArrival(leaf.id, agent->brandColor());
            return leaf.id;
        }
    }

    WorkerSource source{m_terminalSessions.find(workspace.focusedPaneID()), workspace.originDirectory()};
    if (!source.session) {
        for (const Uuid& pane : workspace.allLeafIDs()) {
            if ((source.session = m_terminalSessions.find(pane)))
                break;
        }
    }
    registerWorker(source, source.session && source.session->isNativeTerminal());
    std::vector<WorkspaceTab::PaneTab> paneTabs = workspace.paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    workspace.setPaneTabs(std::move(paneTabs));
    persistSessionSoon();
    return leaf.id;
}

} // namespace kelvra
