#include "AppModel/AppModel.h"

#include "Isolation/IsolatedWorkspace.h"

namespace kelvra {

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
