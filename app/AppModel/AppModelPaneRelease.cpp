#include "AppModel/AppModel.h"

#include <QGuiApplication>

#include <algorithm>

namespace kelvra {

namespace {

// Alt stands for the Option key. Without a GUI application nothing can be held.
bool applicationHoldsAlt() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

bool asksFirst(const AppSettings& settings, const std::function<bool()>& optionKeyHeld) {
    return settings.confirmPaneClose && !(optionKeyHeld ? optionKeyHeld() : applicationHoldsAlt());
}

std::string iconOfPane(const WorkspaceTab& workspace, const Uuid& pane) {
    const auto leaf = workspace.leaf(pane);
    return std::string(PaneCloseRequest::iconFor(leaf ? std::optional<PaneKind>(leaf->kind) : std::nullopt));
}

} // namespace

std::optional<std::size_t> AppModel::paneTabPosition(const WorkspaceTab& workspace, const Uuid& paneTab) {
    const auto& paneTabs = workspace.paneTabs();
    const auto found = std::find_if(paneTabs.begin(), paneTabs.end(),
                                    [&](const WorkspaceTab::PaneTab& candidate) { return candidate.id == paneTab; });
    if (found == paneTabs.end())
        return std::nullopt;
    return std::size_t(found - paneTabs.begin());
}

std::shared_ptr<WorkspaceTab> AppModel::workspaceWithID(const Uuid& id) const {
    const auto found =
        std::find_if(m_tabs.begin(), m_tabs.end(), [&](const auto& workspace) { return workspace->id() == id; });
    return found == m_tabs.end() ? nullptr : *found;
}

std::vector<std::string> AppModel::activeAgentNames(const std::vector<Uuid>& panes) const {
    std::vector<std::string> names;
    for (const Uuid& pane : panes) {
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
        if (tracker && tracker->agent())
            names.emplace_back(tracker->agent()->displayName());
    }
    return names;
}

void AppModel::requestClosePane(const Uuid& pane) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    if (!asksFirst(m_settings, m_optionKeyHeld)) {
        closePane(pane);
        return;
    }
    const WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    const WorkspaceTab::PaneTab& paneTab = workspace.paneTabs()[std::size_t(location->second)];
    PaneCloseRequest request;
    request.target = PaneCloseRequest::Pane{pane};
    request.title = paneDisplayTitle(pane, workspace).value_or("Pane");
    request.icon = iconOfPane(workspace, pane);
    request.paneCount = 1;
    request.activeAgents = activeAgentNames({pane});
    request.closesWorkspace = paneTab.paneTree.isLeaf() && workspace.paneTabs().size() == 1;
    setPendingPaneClose(std::move(request));
}

void AppModel::requestClosePaneTab(const Uuid& paneTabID, const WorkspaceTab& workspace) {
    const auto index = paneTabPosition(workspace, paneTabID);
    if (!index)
        return;
    if (!asksFirst(m_settings, m_optionKeyHeld)) {
        closePaneTab(paneTabID, workspace);
        return;
    }
    const WorkspaceTab::PaneTab& paneTab = workspace.paneTabs()[*index];
    const std::vector<Uuid> panes = paneTab.paneTree.leafIds();
    PaneCloseRequest request;
    request.target = PaneCloseRequest::PaneTab{paneTabID, workspace.id()};
    request.title = paneTabTitle(paneTab, workspace);
    request.icon = iconOfPane(workspace, paneTab.focusedPaneID);
    request.paneCount = int(panes.size());
    request.activeAgents = activeAgentNames(panes);
    request.closesWorkspace = workspace.paneTabs().size() == 1;
    setPendingPaneClose(std::move(request));
}

void AppModel::confirmPendingPaneClose() {
    if (!m_pendingPaneClose)
        return;
    const PaneCloseRequest::Target target = m_pendingPaneClose->target;
    setPendingPaneClose(std::nullopt);
    if (const auto* pane = std::get_if<PaneCloseRequest::Pane>(&target)) {
        closePane(pane->paneID);
    } else {
        const auto& paneTab = std::get<PaneCloseRequest::PaneTab>(target);
        if (const auto workspace = workspaceWithID(paneTab.tabID))
            closePaneTab(paneTab.paneTabID, *workspace);
    }
}

void AppModel::closePane(const Uuid& pane) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    if (m_paneAgentMenuPaneID == pane)
        setPaneAgentMenuPaneID(std::nullopt);
    const auto workspace = m_tabs[std::size_t(location->first)];
    const auto position = std::size_t(location->second);
    const WorkspaceTab::PaneTab paneTab = workspace->paneTabs()[position];
    const auto rest = paneTab.paneTree.removing(pane);
    if (!rest) {
        closePaneTab(paneTab.id, *workspace);
        return;
    }
    releasePane(pane);
    editPaneTab(*workspace, position, [&](WorkspaceTab::PaneTab& edited) {
        edited.paneTree = *rest;
        if (edited.focusedPaneID == pane)
            edited.focusedPaneID = rest->leafIds().front();
        if (edited.maximizedPaneID == pane)
            edited.maximizedPaneID.reset();
    });
    invalidateStalePaneClose();
    persistSessionSoon();
}

void AppModel::closePaneTab(const Uuid& paneTabID, const WorkspaceTab& workspaceRef) {
    // Held here: closing the last pane tab drops the model's reference to the workspace.
    const auto workspace = workspaceWithID(workspaceRef.id());
    if (!workspace)
        return;
    const auto closed = paneTabPosition(*workspace, paneTabID);
    if (!closed)
        return;
    if (workspace->paneTabs().size() < 2) {
        closeTab(int(std::find(m_tabs.begin(), m_tabs.end(), workspace) - m_tabs.begin()));
        return;
    }
    for (const Uuid& pane : workspace->paneTabs()[*closed].paneTree.leafIds())
        releasePane(pane);
    auto paneTabs = workspace->paneTabs();
    paneTabs.erase(paneTabs.begin() + std::ptrdiff_t(*closed));
    const int count = int(paneTabs.size());
    int active = workspace->activePaneTabIndex();
    if (active >= count)
        active = count - 1;
    else if (int(*closed) < active)
        --active;
    workspace->setPaneTabs(std::move(paneTabs));
    workspace->setActivePaneTabIndex(active);
    markActiveTabCompletionsSeen();
    invalidateStalePaneClose();
    persistSessionSoon();
}

void AppModel::closeOtherPaneTabs(const Uuid& kept, const WorkspaceTab& workspace) {
    // Without the kept pane tab the last close would take the whole workspace, unasked.
    if (!paneTabPosition(workspace, kept))
        return;
    std::vector<Uuid> others;
    for (const WorkspaceTab::PaneTab& paneTab : workspace.paneTabs()) {
        if (paneTab.id != kept)
            others.push_back(paneTab.id);
    }
    for (const Uuid& paneTab : others)
        closePaneTab(paneTab, workspace);
}

// Each step acts only on what the model holds for the pane; the order matters to the services
// that read what an earlier step still leaves in place.
void AppModel::releasePane(const Uuid& pane) {
    // First, while the pane's session can still give its last screen.
    m_memory->paneWillClose(pane);
    // The crew forgets the pane while its session still exists (its worktree check reads the
    // other panes' sessions).
    m_crew->paneWillClose(pane);
    if (auto session = m_terminalSessions.take(pane)) {
        session->terminate();
        // The release may run inside one of the session's own hooks (its shell exiting).
        session.release()->deleteLater();
    }
    if (m_terminalFindPaneID == pane)
        setTerminalFindPaneID(std::nullopt);
    // The tracker, the login records, a pending scrollback save, the scrollback file and an
    // arrival glow.
    releaseTerminal(pane);
    // A page may be inside one of its own calls.
    if (auto browser = m_browserModels.take(pane))
        browser.release()->deleteLater();
    m_gitReviewModels.take(pane);
    m_fileViewerModels.take(pane);
    forgetCheckpointPane(pane);
    notificationCenter().clearDelivered(pane);
    setAgentStateGeneration(m_agentStateGeneration + 1);
    refreshDockBadge();
}

void AppModel::invalidateStalePaneClose() {
    if (!m_pendingPaneClose)
        return;
    bool stillThere = false;
    if (const auto* pane = std::get_if<PaneCloseRequest::Pane>(&m_pendingPaneClose->target)) {
        stillThere = locatePane(pane->paneID).has_value();
    } else {
        const auto& paneTab = std::get<PaneCloseRequest::PaneTab>(m_pendingPaneClose->target);
        const auto workspace = workspaceWithID(paneTab.tabID);
        stillThere = workspace && paneTabPosition(*workspace, paneTab.paneTabID);
    }
    if (!stillThere)
        setPendingPaneClose(std::nullopt);
}

} // namespace kelvra
