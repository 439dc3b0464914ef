#include "AppModel/AppModel.h"

namespace kelvra {

void AppModel::presentLaunchModalIfClear() {
    if (m_appLock->isBlocking() || isAccountGateBlocking() || !m_tabs.empty() || m_activeModal)
        return;
    if (m_launchWasFreshInstall && !m_settings.setupOnboardingShown)
        setActiveModal(AppModal::SetupWizard{});
    else
        setActiveModal(AppModal::PresetWizard{});
}

void AppModel::openPresetWizard(const Uuid& group) {
    if (!this->group(group))
        return;
    setPresetWizardTargetGroupID(group);
    setActiveModal(AppModal::PresetWizard{});
}

} // namespace kelvra
