// Launching the application model over a real data directory: the order of the start-up steps,
// the staged configuration restore, the fresh-install and launch-wizard decisions under the app
// lock and the account gate, the layout restore with its sidebar tool, and scrollback pruning.
#include "LockAndAccountFixture.h"
#include "StartupFixture.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>

#include "Settings/SettingsStore.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::ScriptedAccount;
using test::readFile;
using test::StartupTest;
using Kind = AccountPhase::Kind;

using test::kPreset;
using test::kSetup;
const Uuid kPane = *Uuid::parse("A1B2C3D4-0001-4000-8000-000000000001");

std::filesystem::path scrollbackOf(const Uuid& pane) {
    return DataPaths::sessionsDirectory() / ("blocks-" + pane.toString() + ".json");
}

// A readable scrollback file with no blocks under the pane's name: a restored pane's shell starts
// with the launch and reads it then, and an unreadable one would be set aside.
void leaveScrollback(const Uuid& pane) {
    DataPaths::writeAtomically(R"({"version": 1, "blocks": []})", scrollbackOf(pane));
}

TEST_F(StartupTest, StepsRunInTheirOrder) {
    launch();
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "createLocalStores", "createUpdaters", "applyStagedRestore", "loadLocalEnvironment",
                         "noteFreshInstall", "loadSettings", "takeAssistantBarState", "takeTheme",
                         "loadSavedPresets", "createLockAndAccount", "createFeatureModels", "startCheckpointSweep",
                         "wireAgentAccounts",
                         "scheduleAccountReprovision", "wireAppLock", "deferLockSetupOnFreshInstall",
                         "activateAccount", "subscribeToAccount", "decideLayoutRestore", "announceStagedRestore",
                         "restoreLayoutOrOpenWizard", "startCrew", "installNotificationDelegate", "subscribeToActivation",
                         "startReleaseUpdater", "pruneScrollback"}));
    const auto names = AppModel::startupStepNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), steps);
}

TEST_F(StartupTest, LoadsTheSavedPresetsOnce) {
    SavedPreset saved;
    saved.name = "Pair";
    saved.cwd = "/tmp";
    saved.panes = {PresetPaneType::codex, PresetPaneType::claude};
    PresetStore::standard().save({saved});
    AppModel& model = launch();
    EXPECT_EQ(model.savedPresets(), std::vector<SavedPreset>{saved});
    std::filesystem::remove(PresetStore::standard().fileURL());
    EXPECT_EQ(model.savedPresets().size(), 1u);
}

// What a step finds is what the steps before it left: the restored files are in place before the
// environment file is read, the environment before the settings, the settings before the lock.
TEST_F(StartupTest, EachStepSeesWhatTheStepsBeforeItLeft) {
    test::ScopedEnv unset("ANTHROPIC_MODEL", nullptr);
    stage({{"settings.json", R"({"themeName": "Light"})"}, {".env.local", "ANTHROPIC_MODEL=restored-model\n"}});
    // Per step: whether settings.json is in place, and the variable the environment file sets.
    std::map<std::string, std::string> seen;
    StartupServices services;
    services.beforeStep = [&](std::string_view step) {
        const char* variable = std::getenv("ANTHROPIC_MODEL");
        seen[std::string(step)] = std::string(std::filesystem::exists(SettingsStore::filePath()) ? "settings" : "-") +
                                  "," + (variable ? variable : "-");
    };
    launch(std::move(services));

    EXPECT_EQ(seen["applyStagedRestore"], "-,-");
    EXPECT_EQ(seen["loadLocalEnvironment"], "settings,-");
    EXPECT_EQ(seen["noteFreshInstall"], "settings,restored-model");
    EXPECT_FALSE(model->launchWasFreshInstall());
    EXPECT_EQ(model->theme().name, "Light");
}

TEST_F(StartupTest, AFreshInstallOpensTheSetupWizardWithTheLockSetUpWaiting) {
    launch();
    EXPECT_TRUE(model->launchWasFreshInstall());
    EXPECT_EQ(model->appLock().phase(), AppLockController::Phase::setup);
    EXPECT_TRUE(model->appLock().setupDeferred());
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_EQ(model->activeModal(), kSetup);
}

TEST_F(StartupTest, ALaterLaunchWithoutALayoutOpensThePresetWizard) {
    writeData("settings.json", R"({"restoreSessionOnLaunch": true, "setupOnboardingShown": false})");
    launch();
    EXPECT_FALSE(model->launchWasFreshInstall());
    EXPECT_FALSE(model->appLock().setupDeferred());
    // No password yet and no deferral: the lock's set-up covers the window, so no wizard.
    EXPECT_EQ(model->activeModal(), std::nullopt);
}

TEST_F(StartupTest, ALaterLaunchRestoresTheLayoutAndOpensNoWizard) {
    setLockPassword("hunter22");
    writeData("settings.json", R"({"restoreSessionOnLaunch": true})");
    writeData("session_layout.json", layoutOfOnePane(kPane));
    launch();
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs()[0]->allLeafIDs(), std::vector<Uuid>{kPane});
    EXPECT_TRUE(model->terminalSessions().find(kPane));
    EXPECT_EQ(model->activeModal(), std::nullopt);
}

// The gate or the lock holds the wizard back; it follows once they clear.
TEST_F(StartupTest, ASignedOutAccountHoldsThePresetWizardUntilItSignsIn) {
    setLockPassword("hunter22");
    writeData("settings.json", R"({"restoreSessionOnLaunch": false})");
    ScriptedAccount* account = nullptr;
    StartupServices services;
    services.makeAccount = [&] {
        auto made = std::make_unique<ScriptedAccount>(AccountPhase::of(Kind::signedOut));
        account = made.get();
        return made;
    };
    launch(std::move(services));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(model->appLock().phase(), AppLockController::Phase::locked);
    EXPECT_EQ(account->activations, 0);
    ASSERT_EQ(model->appLock().unlock("hunter22"), std::nullopt);
    EXPECT_EQ(account->activations, 1);
    EXPECT_EQ(model->activeModal(), std::nullopt); // the gate is up
    account->set(AccountPhase::of(Kind::signedIn));
    EXPECT_EQ(model->activeModal(), kPreset);
}

TEST_F(StartupTest, ALockedLaunchActivatesNothingAndOpensNoWizardUntilUnlocked) {
    setLockPassword("hunter22");
    writeData("settings.json", "{}");
    ScriptedAccount* account = nullptr;
    StartupServices services;
    services.makeAccount = [&] {
        auto made = std::make_unique<ScriptedAccount>(AccountPhase::of(Kind::disabled));
        account = made.get();
        return made;
    };
    launch(std::move(services));
    EXPECT_TRUE(model->appLock().isBlocking());
    EXPECT_EQ(account->activations, 0);
    EXPECT_EQ(model->activeModal(), std::nullopt);

    EXPECT_EQ(model->appLock().unlock("wrong"), model->appLock().unlock("wrong"));
    EXPECT_EQ(account->activations, 0);
    ASSERT_EQ(model->appLock().unlock("hunter22"), std::nullopt);
    EXPECT_EQ(account->activations, 1);
    EXPECT_EQ(model->activeModal(), kPreset);
}

// A restore staged by the previous run: the restored settings count (no fresh install), the
// restored layout comes back although the restored settings do not ask for it, and the notice
// waits until the constructor has returned.
TEST_F(StartupTest, AStagedRestoreIsAppliedBeforeAnythingReadsIt) {
    test::ScopedEnv unset("ANTHROPIC_MODEL", nullptr);
    setLockPassword("hunter22");
    stage({{"settings.json", R"({"restoreSessionOnLaunch": false, "themeName": "Dracula"})"},
           {".env.local", "ANTHROPIC_MODEL=restored-model\n"},
           {"session_layout.json", layoutOfOnePane(kPane)},
           {"notes.txt", "not a backed-up file"}});
    launch();

    EXPECT_FALSE(model->launchWasFreshInstall());
    EXPECT_EQ(model->theme().name, "Dracula");
    EXPECT_STREQ(std::getenv("ANTHROPIC_MODEL"), "restored-model");
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs()[0]->allLeafIDs(), std::vector<Uuid>{kPane});
    EXPECT_FALSE(std::filesystem::exists(dataDirectory() / "restore-pending"));
    EXPECT_FALSE(std::filesystem::exists(dataDirectory() / "notes.txt"));

    EXPECT_TRUE(model->toasts().empty());
    settle();
    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast& notice = model->toasts()[0];
    EXPECT_EQ(notice.text, "Configuration restored");
    EXPECT_EQ(notice.detail, "Your settings and workspaces are back. Agents were not started.");
    EXPECT_EQ(notice.kind, ToastKind::success);
    EXPECT_FALSE(notice.action);
}

TEST_F(StartupTest, AStagingWithoutItsMarkerIsDiscardedUnapplied) {
    stage({{"settings.json", R"({"themeName": "Dracula"})"}}, false);
    launch();
    settle();
    EXPECT_TRUE(model->launchWasFreshInstall());
    EXPECT_EQ(model->theme().name, "Dark");
    EXPECT_FALSE(std::filesystem::exists(dataDirectory() / "restore-pending"));
    EXPECT_TRUE(model->toasts().empty());
    EXPECT_EQ(model->activeModal(), kSetup);
}

// A staged file that cannot be applied is no success: the staging is kept for the user and the
// notice names what did not come back; what could be applied is.
TEST_F(StartupTest, AStagedFileThatCannotBeAppliedKeepsTheStagingAndSaysWhich) {
    setLockPassword("hunter22");
    stage({{"session_layout.json", layoutOfOnePane(kPane)}, {"presets.json", R"({"presets":[],"version":1})"}});
    std::filesystem::create_directory(dataDirectory() / "restore-pending" / "settings.json");
    writeData("settings.json", R"({"themeName": "Dracula"})");
    launch();
    settle();

    EXPECT_EQ(model->theme().name, "Dracula"); // the live settings stayed
    EXPECT_EQ(readFile(dataDirectory() / "presets.json"), R"({"presets":[],"version":1})");
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dataDirectory() / "restore-pending"));
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dataDirectory())) {
        if (entry.path().filename().string().starts_with("restore-pending.unreadable-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(kept[0] / "settings.json"));
    EXPECT_EQ(readFile(kept[0] / "presets.json"), R"({"presets":[],"version":1})");

    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast& notice = model->toasts()[0];
    EXPECT_EQ(notice.text, "Configuration not fully restored");
    EXPECT_EQ(notice.kind, ToastKind::error);
    EXPECT_EQ(notice.detail, "Not restored: settings.json. The backup's copies are kept in " +
                                 DataPaths::abbreviatingHome(kept[0].string()) + ".");
}

// The browser tool has nothing to reopen after a restore, so the settings forget it; other tools
// are kept.
TEST_F(StartupTest, ARestoreForgetsARememberedBrowserTool) {
    writeData("settings.json", R"({"activeSidebarTool": "browser"})");
    writeData("session_layout.json", layoutOfOnePane(kPane));
    launch();
    EXPECT_EQ(model->settings().activeSidebarTool, std::nullopt);
    // Saved without the tool: a file that names none.
    EXPECT_TRUE(test::waitUntil([] {
        const Json stored = storedSettings();
        return stored.is_object() && !stored.contains("activeSidebarTool");
    }));
    EXPECT_EQ(model->activeSidebarTool(), std::nullopt);
}

TEST_F(StartupTest, ARestoreKeepsAnyOtherRememberedTool) {
    writeData("settings.json", R"({"activeSidebarTool": "files"})");
    writeData("session_layout.json", layoutOfOnePane(kPane));
    launch();
    EXPECT_EQ(model->settings().activeSidebarTool, SidebarTool::files);
}

struct PruneRow {
    std::string name;
    std::optional<std::string> layout; // {pane}: the layout of the one pane
    bool keepsRestored;
    bool keepsOther;
};

class ScrollbackPrune : public StartupTest, public testing::WithParamInterface<PruneRow> {};

TEST_P(ScrollbackPrune, DropsTheScrollbackOfPanesThatDidNotComeBack) {
    const Uuid other = *Uuid::parse("A1B2C3D4-0002-4000-8000-000000000002");
    writeData("settings.json", "{}");
    if (GetParam().layout)
        writeData("session_layout.json", *GetParam().layout == "{pane}" ? layoutOfOnePane(kPane) : *GetParam().layout);
    leaveScrollback(kPane);
    leaveScrollback(other);
    launch();
    model->waitForScrollbackWrites();
    EXPECT_EQ(std::filesystem::exists(scrollbackOf(kPane)), GetParam().keepsRestored);
    EXPECT_EQ(std::filesystem::exists(scrollbackOf(other)), GetParam().keepsOther);
}

INSTANTIATE_TEST_SUITE_P(
    Launches, ScrollbackPrune,
    testing::Values(PruneRow{"RestoredLayout", "{pane}", true, false}, PruneRow{"NoLayout", std::nullopt, false, false},
                    // Set aside, the layout may still be repaired and put back.
                    PruneRow{"UnusableLayout", R"({"version": 2, "tabs": []})", true, true}),
    [](const auto& row) { return row.param.name; });

// Under a data profile everything happens in that profile's folder.
TEST_F(StartupTest, ADataProfileLaunchesFromItsOwnFolder) {
    test::ScopedEnv profile("KELVRA_DATA_PROFILE", "work");
    setLockPassword("hunter22");
    stage({{"session_layout.json", layoutOfOnePane(kPane)}});
    ASSERT_EQ(dataDirectory(), DataPaths::homeDirectory() / ".kelvra-ide-work");
    launch();
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(DataPaths::homeDirectory() / ".kelvra-ide-work" / "session_layout.json"));
    EXPECT_FALSE(std::filesystem::exists(DataPaths::homeDirectory() / ".kelvra-ide" / "session_layout.json"));
}

// A model dropped while a restored pane's scrollback is still being read: the read's end finds the
// model gone and starts nothing.
TEST_F(StartupTest, AModelDroppedWhileAPaneScrollbackIsReadStartsNothingLater) {
    writeData("session_layout.json", layoutOfOnePane(kPane));
    // Every worker waits, so the read queues until the model is gone.
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore release;
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&release] { release.acquire(); });
    launch();
    QPointer<TerminalSession> session = model->terminalSessions().find(kPane);
    ASSERT_TRUE(session);
    // The launch begins its read from the event loop.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    model.reset();
    release.release(pool.maxThreadCount());
    pool.waitForDone();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(session.isNull());
}

} // namespace
} // namespace kelvra
