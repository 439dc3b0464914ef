#include "AppModel/AppModel.h"

#include <algorithm>

namespace kelvra {

void AppModel::openSettings(std::optional<SettingsCategory> category) {
    dismissFloatingUI();
    SettingsCategory chosen = category.value_or(m_settingsCategory.value_or(m_lastSettingsCategory));
    const bool accountEnabled = m_account->phase().kind != AccountPhase::Kind::disabled;
    const auto available = availableSettingsCategories(accountEnabled);
    if (std::find(available.begin(), available.end(), chosen) == available.end())
        chosen = SettingsCategory::appearance;
    setSettingsCategory(chosen);
    m_lastSettingsCategory = chosen;
}

} // namespace kelvra
