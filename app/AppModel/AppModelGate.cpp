#include "AppModel/AppModel.h"

#include "AppModel/StartupHandOvers.h"

namespace kelvra {

void AppModel::setAppLock(std::unique_ptr<AppLockController> lock) {
    m_appLock = std::move(lock);
}

void AppModel::setAccount(std::unique_ptr<KelvraAccountController> account) {
    m_account = std::move(account);
}

bool AppModel::accountGateBlocks(const AccountPhase& account, AppLockController::Phase lock, bool setupDeferred) {
    return account.wantsUser() && !(lock == AppLockController::Phase::setup && setupDeferred);
}

bool AppModel::isAccountGateBlocking() const {
    return accountGateBlocks(m_account->phase(), m_appLock->phase(), m_appLock->setupDeferred());
}

void AppModel::deferAppLockSetupIfFreshInstall() {
    if (m_launchWasFreshInstall && !m_settings.setupOnboardingShown &&
        m_appLock->phase() == AppLockController::Phase::setup && !m_appLock->setupDeferred())
        m_appLock->setSetupDeferred(true);
}

void AppModel::activateAccountUnlessLocked() {
    if (!m_appLock->isBlocking())
        m_account->activate();
}

void AppModel::installAppLockCallbacks() {
    StartupHandOvers::AppLock handOver = StartupHandOvers::appLock(this);
    m_appLock->setBiometricsEnabledProvider(std::move(handOver.biometricsEnabled));
    m_appLock->setTimeoutMinutesProvider(std::move(handOver.timeoutMinutes));
    m_appLock->setOnLock(std::move(handOver.onLock));
    m_appLock->setOnUnlock(std::move(handOver.onUnlock));
    // A working agent keeps the idle lock off.
    m_appLock->setAgentsWorkingProvider(std::move(handOver.agentsWorking));
}

void AppModel::onAppLocked() {
    dismissFloatingUI();
    if (m_settingsCategory)
        setSettingsCategory(std::nullopt);
}

void AppModel::onAppUnlocked() {
    m_account->activate();
    presentLaunchModalIfClear();
}

void AppModel::subscribeToAccountGate() {
    m_accountGateShown = isAccountGateBlocking();
    connect(m_account.get(), &KelvraAccountController::phaseChanged, this, &AppModel::onAccountGateChanged);
    connect(m_appLock.get(), &AppLockController::phaseChanged, this, &AppModel::onAccountGateChanged);
    connect(m_appLock.get(), &AppLockController::setupDeferredChanged, this, &AppModel::onAccountGateChanged);
}

void AppModel::onAccountGateChanged() {
    const bool blocking = isAccountGateBlocking();
    if (m_accountGateShown == blocking)
        return;
    m_accountGateShown = blocking;
    if (blocking) {
        onAppLocked(); // the gate takes the window the way the lock does
        return;
    }
    presentLaunchModalIfClear();
}

} // namespace kelvra
