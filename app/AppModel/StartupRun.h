#pragma once

#include <string>
#include <vector>

#include "AppModel/StartupServices.h"
#include "Backup/KelvraBackupArchive.h"
#include "Settings/AppSettings.h"

namespace kelvra {

// What one run of the application model's start-up carries from step to step; it exists only
// while the constructor runs.
struct StartupRun final {
    StartupServices services;
    // What the staged configuration restore did (nothing when none was staged).
    KelvraBackupArchive::PendingRestore pendingRestore;
    // The settings as loaded, before any step changed them.
    AppSettings loadedSettings;
    bool restoreLayout = false;
};

} // namespace kelvra
