#include "SettingsViews/SettingsSearchHost.h"

namespace kelvra {

void SettingsSearchHost::setSettingsSearchActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit settingsSearchActiveChanged(active);
}

void SettingsSearchHost::noteSearchInteraction() {
    ++m_interaction;
    emit settingsSearchInteractionChanged(m_interaction);
}

void SettingsSearchHost::setSettingsSearchTarget(const QString& anchor) {
    if (m_target == anchor)
        return;
    m_target = anchor;
    emit settingsSearchTargetChanged(anchor);
}

} // namespace kelvra

#include "moc_SettingsSearchHost.cpp"
