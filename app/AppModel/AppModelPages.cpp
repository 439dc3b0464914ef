#include "AppModel/AppModel.h"

#include "AppModel/Publish.h"

namespace kelvra {

void AppModel::setActiveAppPage(std::optional<AppPage> page) {
    publish(*this, m_activeAppPage, page, &AppModel::activeAppPageChanged);
}

void AppModel::setSettingsCategory(std::optional<SettingsCategory> category) {
    publish(*this, m_settingsCategory, category, &AppModel::settingsCategoryChanged);
}

void AppModel::openAppPage(AppPage page) {
    setActiveAppPage(page);
    if (m_settingsCategory)
        setSettingsCategory(std::nullopt);
}

void AppModel::toggleAppPage(AppPage page) {
    setActiveAppPage(m_activeAppPage == page ? std::nullopt : std::optional<AppPage>(page));
}

void AppModel::leaveAppPage() {
    setActiveAppPage(std::nullopt);
    if (m_settingsCategory)
        setSettingsCategory(std::nullopt);
}

void AppModel::dismissFloatingUI() {
    setActiveModal(std::nullopt);
    setCommandPaletteOpen(false);
    setHistorySearchOpen(false);
    setNewTabMenuOpen(false);
    setPaneAgentMenuPaneID(std::nullopt);
    setPendingPaneClose(std::nullopt);
    setPendingLinkOpen(std::nullopt);
}

} // namespace kelvra
