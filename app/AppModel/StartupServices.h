#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Account/KelvraAccountController.h"
#include "ReleaseUpdater/ReleaseUpdater.h"
#include "Scheduler/Scheduler.h"
#include "Security/SecretStore.h"

namespace kelvra {

// What the application model's start-up takes from outside the data directory and the
// environment. The application entry passes the defaults; tests stand in for what a test machine
// lacks (an account service, a release feed) and watch the steps go by.
struct StartupServices final {
    std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop();
    // Where the settings keep their secrets; null: the system's (keyring, else a private file).
    std::unique_ptr<SecretStore> secrets;
    // The account controller; null: the disabled one (this build configures no account service).
    std::function<std::unique_ptr<KelvraAccountController>()> makeAccount;
    // The release updater for this configuration; null: the one over the running bundle.
    std::function<std::unique_ptr<ReleaseUpdater>(const ReleaseUpdaterConfiguration&)> makeReleaseUpdater;
    // The crew opens its socket and provisions its tool while the crew is on; tests turn it off
    // unless they are about the socket.
    bool crewHostsServices = true;
    // Called with each step's name just before the step runs.
    std::function<void(std::string_view step)> beforeStep;
};

} // namespace kelvra
