#include "AppModel/WorkspaceTab.h"

#include <algorithm>

#include "AppModel/Publish.h"

namespace kelvra {

WorkspaceTab::PaneTab WorkspaceTab::PaneTab::forLeaf(const PaneLeaf& leaf) {
    return {Uuid::random(), std::nullopt, PaneNode(leaf), leaf.id, std::nullopt};
}

WorkspaceTab::WorkspaceTab(Fields fields)
    : m_id(fields.id),
      m_customTitle(std::move(fields.customTitle)),
      m_colorIndex(fields.colorIndex),
      m_borderColorIndex(fields.borderColorIndex),
      m_groupID(fields.groupID),
      m_originDirectory(std::move(fields.originDirectory)),
      m_isolationContainer(std::move(fields.isolationContainer)),
      m_isolationProfile(std::move(fields.isolationProfile)),
      m_paneTabs(std::move(fields.paneTabs)) {}

void WorkspaceTab::setCustomTitle(std::optional<std::string> title) {
    publish(*this, m_customTitle, std::move(title), &WorkspaceTab::customTitleChanged);
}

void WorkspaceTab::setColorIndex(std::optional<int> index) {
    publish(*this, m_colorIndex, index, &WorkspaceTab::colorIndexChanged);
}

void WorkspaceTab::setBorderColorIndex(std::optional<int> index) {
    publish(*this, m_borderColorIndex, index, &WorkspaceTab::borderColorIndexChanged);
}

void WorkspaceTab::setGroupID(std::optional<Uuid> group) {
    publish(*this, m_groupID, group, &WorkspaceTab::groupIDChanged);
}

void WorkspaceTab::setPaneTabs(std::vector<PaneTab> tabs) {
    publish(*this, m_paneTabs, std::move(tabs), &WorkspaceTab::paneTabsChanged);
}

void WorkspaceTab::setPaneTabs(std::vector<PaneTab> tabs, int activeIndex) {
    emit willChange();
    m_paneTabs = std::move(tabs);
    m_activePaneTabIndex = activeIndex;
    emit paneTabsChanged();
    emit activePaneTabIndexChanged();
}

void WorkspaceTab::setActivePaneTabIndex(int index) {
    publish(*this, m_activePaneTabIndex, index, &WorkspaceTab::activePaneTabIndexChanged);
}

int WorkspaceTab::safePaneTabIndex() const {
    const int last = std::max(int(m_paneTabs.size()) - 1, 0);
    return std::clamp(m_activePaneTabIndex, 0, last);
}

WorkspaceTab::PaneTab* WorkspaceTab::shownPaneTab() {
    return m_paneTabs.empty() ? nullptr : &m_paneTabs[std::size_t(safePaneTabIndex())];
}

std::optional<WorkspaceTab::PaneTab> WorkspaceTab::activePaneTab() const {
    if (m_paneTabs.empty())
        return std::nullopt;
    return m_paneTabs[std::size_t(safePaneTabIndex())];
}

PaneNode WorkspaceTab::paneTree() const {
    if (m_paneTabs.empty())
        return PaneNode(PaneLeaf{Uuid::random(), PaneKind::terminal, std::nullopt});
    return m_paneTabs[std::size_t(safePaneTabIndex())].paneTree;
}

void WorkspaceTab::setPaneTree(PaneNode tree) {
    if (m_paneTabs.empty())
        return;
    emit willChange();
    shownPaneTab()->paneTree = std::move(tree);
    emit paneTabsChanged();
}

Uuid WorkspaceTab::focusedPaneID() const {
    if (m_paneTabs.empty())
        return Uuid::random();
    return m_paneTabs[std::size_t(safePaneTabIndex())].focusedPaneID;
}

void WorkspaceTab::setFocusedPaneID(const Uuid& pane) {
    if (m_paneTabs.empty())
        return;
    emit willChange();
    shownPaneTab()->focusedPaneID = pane;
    emit paneTabsChanged();
}

int WorkspaceTab::totalPaneCount() const {
    int count = 0;
    for (const PaneTab& tab : m_paneTabs)
        count += int(tab.paneTree.leafIds().size());
    return count;
}

// One query of every pane tab's tree, joined in strip order.
template <class T>
std::vector<T> WorkspaceTab::acrossPaneTabs(std::vector<T> (PaneNode::*query)() const) const {
    std::vector<T> joined;
    for (const PaneTab& tab : m_paneTabs) {
        std::vector<T> part = (tab.paneTree.*query)();
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

std::vector<Uuid> WorkspaceTab::allLeafIDs() const {
    return acrossPaneTabs(&PaneNode::leafIds);
}

std::vector<PaneLeaf> WorkspaceTab::allLeaves() const {
    return acrossPaneTabs(&PaneNode::leaves);
}

std::optional<PaneLeaf> WorkspaceTab::leaf(const Uuid& pane) const {
    for (const PaneTab& tab : m_paneTabs) {
        if (auto found = tab.paneTree.leaf(pane))
            return found;
    }
    return std::nullopt;
}

std::optional<int> WorkspaceTab::paneTabIndex(const Uuid& pane) const {
    for (std::size_t index = 0; index < m_paneTabs.size(); ++index) {
        const std::vector<Uuid> ids = m_paneTabs[index].paneTree.leafIds();
        if (std::find(ids.begin(), ids.end(), pane) != ids.end())
            return int(index);
    }
    return std::nullopt;
}

} // namespace kelvra

#include "moc_WorkspaceTab.cpp"
