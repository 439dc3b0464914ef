#include "AppModel/AppModel.h"

#include <algorithm>

#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::optional<std::string> trimmedTitle(const std::string& title) {
    const std::string_view trimmed = TextTrim::spacesAndTabs(title);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

} // namespace

void AppModel::editPaneTab(WorkspaceTab& workspace, std::size_t paneTab,
                           const std::function<void(WorkspaceTab::PaneTab&)>& edit) {
    auto paneTabs = workspace.paneTabs();
    edit(paneTabs[paneTab]);
    workspace.setPaneTabs(std::move(paneTabs));
}

std::string AppModel::paneTabTitle(const WorkspaceTab::PaneTab& paneTab, const WorkspaceTab& workspace) const {
    if (paneTab.customTitle && !paneTab.customTitle->empty())
        return *paneTab.customTitle;
    if (auto title = paneDisplayTitle(paneTab.focusedPaneID, workspace); title && !title->empty())
        return *title;
    return "Tab";
}

// Never saved: a maximised pane is how the user looks at the tree, not part of it.
void AppModel::toggleMaximizePane(const Uuid& pane) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    const auto index = std::size_t(location->second);
    const WorkspaceTab::PaneTab& paneTab = workspace.paneTabs()[index];
    if (paneTab.maximizedPaneID == pane) {
        editPaneTab(workspace, index, [](WorkspaceTab::PaneTab& edited) { edited.maximizedPaneID.reset(); });
        return;
    }
    if (paneTab.paneTree.isLeaf())
        return;
    editPaneTab(workspace, index, [&](WorkspaceTab::PaneTab& edited) {
        edited.focusedPaneID = pane;
        edited.maximizedPaneID = pane;
    });
}

void AppModel::rearrangePane(const Uuid& pane,
                             const std::function<std::optional<PaneNode>(const PaneNode&)>& arrange) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    const auto index = std::size_t(location->second);
    const auto tree = arrange(workspace.paneTabs()[index].paneTree);
    if (!tree)
        return;
    editPaneTab(workspace, index, [&](WorkspaceTab::PaneTab& edited) {
        edited.paneTree = *tree;
        edited.focusedPaneID = pane;
        edited.maximizedPaneID.reset();
    });
    persistSessionSoon();
}

// Panes move only inside their own pane tab.
void AppModel::movePane(const Uuid& pane, const Uuid& onto, PaneDropZone zone) {
    if (pane == onto)
        return;
    rearrangePane(pane, [&](const PaneNode& tree) -> std::optional<PaneNode> {
        if (!tree.leaf(onto))
            return std::nullopt;
        if (zone.isCenter())
            return tree.swapping(pane, onto);
        PaneNode moved = tree.moving(pane, onto, *zone.edgeDirection());
        // A drop that would leave the arrangement as it is means "trade places".
        if (moved.layoutSignature() == tree.layoutSignature())
            return tree.swapping(pane, onto);
        return moved;
    });
}

void AppModel::movePane(const Uuid& pane, SplitDirection toWorkspaceEdge) {
    rearrangePane(pane, [&](const PaneNode& tree) -> std::optional<PaneNode> {
        PaneNode docked = tree.movingToRootEdge(pane, toWorkspaceEdge);
        if (docked.layoutSignature() == tree.layoutSignature())
            return std::nullopt;
        return docked;
    });
}

// Saved even when nothing changed, like every rename the user confirms.
void AppModel::renamePane(const Uuid& pane, const std::string& title) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    const auto customTitle = trimmedTitle(title);
    editPaneTab(workspace, std::size_t(location->second), [&](WorkspaceTab::PaneTab& edited) {
        edited.paneTree = edited.paneTree.updatingLeaf(pane, [&](PaneLeaf& leaf) { leaf.customTitle = customTitle; });
    });
    persistSessionSoon();
}

void AppModel::renamePaneTab(const Uuid& paneTab, WorkspaceTab& workspace, const std::string& title) {
    const auto index = paneTabPosition(workspace, paneTab);
    if (!index)
        return;
    const auto customTitle = trimmedTitle(title);
    editPaneTab(workspace, *index, [&](WorkspaceTab::PaneTab& edited) { edited.customTitle = customTitle; });
    persistSessionSoon();
}

void AppModel::activatePaneTab(int index, WorkspaceTab* workspace) {
    if (!workspace)
        workspace = activeTab().get();
    if (!workspace || index < 0 || index >= int(workspace->paneTabs().size()))
        return;
    leaveAppPage();
    workspace->setActivePaneTabIndex(index);
    markActiveTabCompletionsSeen();
}

void AppModel::activatePaneTabByDelta(int delta) {
    const auto workspace = activeTab();
    if (!workspace || workspace->paneTabs().empty())
        return;
    const int count = int(workspace->paneTabs().size());
    activatePaneTab(((workspace->activePaneTabIndex() + delta) % count + count) % count, workspace.get());
}

void AppModel::activatePaneTabByNumber(int number) {
    const auto workspace = activeTab();
    if (!workspace || workspace->paneTabs().empty())
        return;
    const int last = int(workspace->paneTabs().size()) - 1;
    activatePaneTab(number >= 9 ? last : std::min(number - 1, last), workspace.get());
}

void AppModel::movePaneTab(const Uuid& moved, const Uuid& before, WorkspaceTab& workspace) {
    if (moved == before)
        return;
    const auto from = paneTabPosition(workspace, moved);
    const auto to = paneTabPosition(workspace, before);
    if (!from || !to)
        return;
    const Uuid selected = workspace.activePaneTab()->id;
    auto paneTabs = workspace.paneTabs();
    WorkspaceTab::PaneTab taken = std::move(paneTabs[*from]);
    paneTabs.erase(paneTabs.begin() + std::ptrdiff_t(*from));
    paneTabs.insert(paneTabs.begin() + std::ptrdiff_t(*to), std::move(taken));
    const auto selectedAt = std::find_if(paneTabs.begin(), paneTabs.end(),
                                         [&](const WorkspaceTab::PaneTab& tab) { return tab.id == selected; });
    const int active = int(selectedAt - paneTabs.begin());
    workspace.setPaneTabs(std::move(paneTabs), active);
    persistSessionSoon();
}

} // namespace kelvra
