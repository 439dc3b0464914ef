#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>

#include "AgentAccounts/AgentAccountsModel.h"
#include "ReleaseUpdater/PendingRelease.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// The closures the application model's start-up hands to the models and controllers it owns.
// Each holds the model weakly: once the model is gone it does nothing, or answers the fixed
// fallback named below, and it never keeps the model alive. Settings are read at each call, so a
// changed setting counts from the next call on.
class StartupHandOvers final {
public:
    StartupHandOvers() = delete;

    using Model = QPointer<AppModel>;

    // openTerminal: an automation-run workspace in the home folder running the command (none);
    // isTerminalBusy: AppModel::isTerminalBusy (false); closeTerminal: closePane (nothing);
    // onSignInFinished: the sign-in notice (nothing); onAccountsChanged: nothing until usage
    // tracking exists.
    static AgentAccountsModel::Callbacks agentAccounts(Model model);

    struct AppLock final {
        std::function<bool()> biometricsEnabled;       // appLockBiometricsEnabled (true)
        std::function<std::int64_t()> timeoutMinutes; // appLockTimeoutMinutes (5)
        std::function<bool()> agentsWorking;           // an agent works now (false)
        std::function<void()> onLock;                  // clears what covers the window (nothing)
        std::function<void()> onUnlock;                // activates the account, then the wizard (nothing)
    };
    static AppLock appLock(Model model);

    // A clicked notification focuses its pane (nothing).
    static std::function<void(const Uuid&)> notificationClick(Model model);
    // A newer release installed on disk: the monitor looks again and a notice offers the restart
    // (nothing).
    static std::function<void(const PendingRelease&)> releaseStaged(Model model);
};

} // namespace kelvra
