#include "AppModel/StartupHandOvers.h"

#include "AppModel/AppModel.h"
#include "core/DataPaths.h"

namespace kelvra {

AgentAccountsModel::Callbacks StartupHandOvers::agentAccounts(Model model) {
    AgentAccountsModel::Callbacks callbacks;
    // Usage tracking, which refreshes on account changes, joins with the usage engine.
    callbacks.onAccountsChanged = [] {};
    callbacks.openTerminal = [model](const std::string& title, const std::string& command) -> std::optional<Uuid> {
        if (!model)
            return std::nullopt;
        return model->openAutomationRunTab(DataPaths::homeDirectory().string(), title, command);
    };
    callbacks.isTerminalBusy = [model](const Uuid& pane) { return model && model->isTerminalBusy(pane); };
    callbacks.closeTerminal = [model](const Uuid& pane) {
        if (model)
            model->closePane(pane);
    };
    callbacks.onSignInFinished = [model](const AgentAccount& account, const AgentAccountStatus& status) {
        if (model)
            model->announceAccountSignIn(account, status);
    };
    return callbacks;
}

StartupHandOvers::AppLock StartupHandOvers::appLock(Model model) {
    AppLock handOver;
    handOver.biometricsEnabled = [model] { return !model || model->settings().appLockBiometricsEnabled; };
    handOver.timeoutMinutes = [model]() -> std::int64_t {
        return model ? model->settings().appLockTimeoutMinutes : 5;
    };
    handOver.agentsWorking = [model] { return model && model->hasWorkingAgent(model->now()); };
    handOver.onLock = [model] {
        if (model)
            model->onAppLocked();
    };
    handOver.onUnlock = [model] {
        if (model)
            model->onAppUnlocked();
    };
    return handOver;
}

std::function<void(const Uuid&)> StartupHandOvers::notificationClick(Model model) {
    return [model](const Uuid& pane) {
        if (model)
            model->focusPane(pane);
    };
}

std::function<void(const PendingRelease&)> StartupHandOvers::releaseStaged(Model model) {
    return [model](const PendingRelease& release) {
        if (!model)
            return;
        model->m_updateMonitor->checkNow();
        AppModel::ToastOptions options;
        options.detail = "Restart to finish updating.";
        options.kind = ToastKind::success;
        options.action = model->restartAction();
        model->showToast("Kelvra " + release.version + " is ready", std::move(options));
    };
}

} // namespace kelvra
