#include "AppModel/AppModel.h"

#include "Isolation/IsolatedWorkspace.h"

namespace kelvra {

namespace {

// A workspace of one terminal pane in one pane tab. The ids are drawn pane first, then the
// workspace, then the pane tab.
std::pair<PaneLeaf, std::shared_ptr<WorkspaceTab>> oneTerminalWorkspace(std::optional<std::string> title) {
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.customTitle = std::move(title);
    fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    return {leaf, std::make_shared<WorkspaceTab>(std::move(fields))};
}

} // namespace

std::shared_ptr<WorkspaceTab> AppModel::addTab(const std::optional<std::string>& workingDirectory, bool focus,
                                               bool nativeTerminal) {
    auto [leaf, workspace] = oneTerminalWorkspace(std::nullopt);
    registerTerminal(leaf.id, workingDirectory, std::nullopt, nativeTerminal, std::nullopt, {});
    openTerminalWorkspace(workspace, leaf.id, workingDirectory, focus);
    return workspace;
}

void AppModel::addTab(const Uuid& group) {
    if (!groupIndex(group))
        return;
    assign(addTab(std::nullopt, true, false)->id(), group);
}

std::optional<Uuid> AppModel::openAutomationRunTab(const std::string& cwd, const std::string& title,
                                                   const std::string& launchCommand) {
    auto [leaf, workspace] = oneTerminalWorkspace(title);
    workspace->setCrewExempt(true);
    registerTerminal(leaf.id, cwd, launchCommand, false, std::nullopt, {});
    openTerminalWorkspace(workspace, leaf.id, cwd, false);
    return leaf.id;
}

void AppModel::openTerminalWorkspace(const std::shared_ptr<WorkspaceTab>& workspace, const Uuid& pane,
                                     const std::optional<std::string>& folder, bool show) {
    const TerminalSession* session = m_terminalSessions.find(pane);
    workspace->setOriginDirectory(session ? std::optional(session->workingDirectory()) : folder);
    addWorkspace(workspace);
    if (show) {
        leaveAppPage();
        setActiveTabIndex(int(m_tabs.size()) - 1);
    }
    autoGroupIfNeeded(*workspace);
}

void AppModel::closeTab(int index) {
    if (index < 0 || index >= int(m_tabs.size()))
        return;
    const auto workspace = m_tabs[std::size_t(index)];
    for (const Uuid& pane : workspace->allLeafIDs())
        releasePane(pane);
    // After the sessions were hung up, so nothing inside still writes to the mounted folder.
    if (const auto& container = workspace->isolationContainer()) {
        if (m_removeContainer)
            m_removeContainer(*container);
        else
            IsolatedWorkspace::removeContainer(*container);
    }
    auto tabs = m_tabs;
    tabs.erase(tabs.begin() + index);
    setTabs(std::move(tabs));
    pruneEmptyGroups();
    // The workspace on screen stays on screen when one before it closes.
    int active = m_activeTabIndex;
    if (index < active)
        --active;
    if (active >= int(m_tabs.size()))
        active = std::max(int(m_tabs.size()) - 1, 0);
    if (active != m_activeTabIndex)
        setActiveTabIndex(active);
    invalidateStalePaneClose();
    persistSessionSoon();
}

} // namespace kelvra
