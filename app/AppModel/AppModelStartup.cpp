#include "AppModel/AppModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <unistd.h>

#include <algorithm>
#include <set>

#include "AppModel/StartupHandOvers.h"
#include "AppModel/StartupRun.h"
#include "Security/SecretStore.h"
#include "Settings/SettingsStore.h"
#include "Sidebar/SidebarTool.h"

namespace kelvra {

namespace {

constexpr std::chrono::milliseconds accountReprovisionDelay{3000};

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

// The steps in the order they run; each needs what the ones before it produced (a restored
// settings.json decides the fresh install, the loaded settings feed the theme and the lock, every
// model exists before it is handed closures, and the layout is restored only once the lock and
// the account exist, so that a launch wizard can respect them).
const std::vector<AppModel::StartupStep>& AppModel::startupSteps() {
    static const std::vector<StartupStep> steps = {
        {"createLocalStores", &AppModel::createLocalStores},
        {"createUpdaters", &AppModel::createUpdaters},
        {"applyStagedRestore", &AppModel::applyStagedRestore},
        {"loadLocalEnvironment", &AppModel::loadLocalEnvironment},
        {"noteFreshInstall", &AppModel::noteFreshInstall},
        {"loadSettings", &AppModel::loadSettings},
        {"takeAssistantBarState", &AppModel::takeAssistantBarState},
        {"takeTheme", &AppModel::takeTheme},
        {"loadSavedPresets", &AppModel::loadSavedPresets},
        {"createLockAndAccount", &AppModel::createLockAndAccount},
        {"createFeatureModels", &AppModel::createFeatureModels},
        {"startCheckpointSweep", &AppModel::startCheckpointSweep},
        {"wireAgentAccounts", &AppModel::wireAgentAccounts},
        {"scheduleAccountReprovision", &AppModel::scheduleAccountReprovision},
        {"wireAppLock", &AppModel::wireAppLock},
        {"deferLockSetupOnFreshInstall", &AppModel::deferLockSetupOnFreshInstall},
        {"activateAccount", &AppModel::activateAccount},
        {"subscribeToAccount", &AppModel::subscribeToAccount},
        {"decideLayoutRestore", &AppModel::decideLayoutRestore},
        {"announceStagedRestore", &AppModel::announceStagedRestore},
        {"restoreLayoutOrOpenWizard", &AppModel::restoreLayoutOrOpenWizard},
        {"startCrew", &AppModel::startCrew},
        {"installNotificationDelegate", &AppModel::installNotificationDelegate},
        {"subscribeToActivation", &AppModel::subscribeToActivation},
        {"startReleaseUpdater", &AppModel::startReleaseUpdater},
        {"pruneScrollback", &AppModel::pruneScrollback},
    };
    return steps;
}

std::vector<std::string_view> AppModel::startupStepNames() {
    std::vector<std::string_view> names;
    for (const StartupStep& step : startupSteps())
        names.emplace_back(step.name);
    return names;
}

// The controllers and stores that read the data directory are built by their steps, not here:
// the staged restore must reach their files first.
AppModel::AppModel(StartupServices services, QObject* parent)
    : QObject(parent),
      m_scheduler(services.scheduler),
      m_settingsStore(nullptr),
      m_theme(Theme::named({})),
      m_appLock(nullptr),
      m_account(nullptr),
      m_updateMonitor(nullptr),
      m_releaseUpdater(nullptr),
      m_agentAccounts(nullptr),
      m_history(nullptr),
      m_paneCommandLog(nullptr),
      m_skills(nullptr),
      m_slashCommands(nullptr),
      m_crew(nullptr),
      m_persistWork(m_scheduler) {
    flushLayoutOnQuit();
    StartupRun run;
    run.services = std::move(services);
    for (const StartupStep& step : startupSteps()) {
        if (run.services.beforeStep)
            run.services.beforeStep(step.name);
        (this->*step.run)(run);
    }
}

void AppModel::createLocalStores(StartupRun&) {
    m_history = std::make_unique<CommandHistory>(DataPaths::configDirectory() / "history.json", [this] { return now(); });
    m_paneCommandLog = std::make_unique<PaneCommandLog>(DataPaths::configDirectory() / "pane_command_log.json",
                                                        PaneCommandLog::defaultMaxFileBytes, m_scheduler,
                                                        [this] { return now(); });
    m_presetStore = PresetStore::standard();
    // The scrollback store is built with the model.
}

void AppModel::createUpdaters(StartupRun& run) {
    m_updateMonitor = std::make_unique<UpdateMonitor>(ApplicationBundle::main().bundlePath(), m_scheduler);
    const ReleaseUpdater::Configuration configuration;
    m_releaseUpdater = run.services.makeReleaseUpdater
                           ? run.services.makeReleaseUpdater(configuration)
                           : std::make_unique<ReleaseUpdater>(configuration, ApplicationBundle::main(),
                                                              ReleaseUpdater::FeedCheck{}, m_scheduler);
}

void AppModel::applyStagedRestore(StartupRun& run) {
    run.pendingRestore = KelvraBackupArchive::applyPendingRestore(DataPaths::configDirectory(), now());
}

void AppModel::loadLocalEnvironment(StartupRun&) {
    DataPaths::loadLocalEnvFile();
}

void AppModel::noteFreshInstall(StartupRun&) {
    std::error_code error;
    m_launchWasFreshInstall = !std::filesystem::exists(std::filesystem::symlink_status(SettingsStore::filePath(), error));
}

// The keyring answers over the session bus; nothing else runs yet, so waiting for it here keeps
// every later step on the loaded settings.
void AppModel::loadSettings(StartupRun& run) {
    m_settingsStore = std::make_unique<SettingsStore>(run.services.secrets ? std::move(run.services.secrets)
                                                                          : SecretStore::system());
    m_settings = QCoro::waitFor(m_settingsStore->load());
    applyOpenAIEnvironment(m_settings, std::nullopt);
    run.loadedSettings = m_settings;
}

void AppModel::takeAssistantBarState(StartupRun& run) {
    m_isAssistantBarOpen = run.loadedSettings.assistantBarOpen;
}

void AppModel::takeTheme(StartupRun& run) {
    m_theme = Theme::named(run.loadedSettings.themeName);
}

void AppModel::loadSavedPresets(StartupRun&) {
    m_savedPresets = m_presetStore.load();
}

// The feature stores (review comments, issue work, drafts) and the backup controller join here.
void AppModel::createLockAndAccount(StartupRun& run) {
    m_appLock = std::make_unique<AppLockController>(
        AppLockStore(AppLockStore::defaultFile(), AppLockStore::defaultIterations), true);
    m_account = run.services.makeAccount ? run.services.makeAccount() : std::make_unique<DisabledAccountController>();
    // The connectors' keys must be in this process's environment before the first pane's shell
    // starts, so their opening is waited for like the settings'.
    m_mcpConnections =
        QCoro::waitFor(MCPConnectionsModel::open(MCPConnectionsModel::defaultStoreFile(), SecretStore::system()));
    m_slashCommands = std::make_unique<SlashCommandStore>(DataPaths::configDirectory() / "slash_command_exports.json");
    m_skills = std::make_unique<SkillStore>(DataPaths::configDirectory() / "skill_installs.json");
}

// Automations, swarms, races, chats, memory, crew, checkpoints and usage join here.
void AppModel::createFeatureModels(StartupRun& run) {
    m_agentAccounts = std::make_unique<AgentAccountsModel>(AgentAccountStore::standard(),
                                                           DataPaths::configDirectory() / "agent-accounts",
                                                           DataPaths::homeDirectory(), AgentAccountProber::live());
    m_crew = makeCrew(run.services.crewHostsServices);
    startMemory();
}

void AppModel::wireAgentAccounts(StartupRun&) {
    m_agentAccounts->setCallbacks(StartupHandOvers::agentAccounts(this));
    m_announcedAgentAccounts = m_agentAccounts->state();
    connect(m_agentAccounts.get(), &AgentAccountsModel::stateChanged, this, &AppModel::agentAccountsStateChanged);
}

void AppModel::agentAccountsStateChanged() {
    if (m_agentAccounts->state() == m_announcedAgentAccounts)
        return;
    m_announcedAgentAccounts = m_agentAccounts->state();
    emit willChange();
}

// Provisioning and probing are slow; they wait until the window is up.
void AppModel::scheduleAccountReprovision(StartupRun&) {
    if (m_agentAccounts->state().accounts.empty())
        return;
    m_accountReprovision.start(accountReprovisionDelay, [this] { QCoro::connect(reprovisionAgentAccounts(), this, [] {}); });
}

QCoro::Task<void> AppModel::reprovisionAgentAccounts() {
    const QPointer<AppModel> self(this);
    co_await m_agentAccounts->reprovisionAll();
    if (!self)
        co_return;
    co_await m_agentAccounts->refresh();
}

void AppModel::wireAppLock(StartupRun&) {
    installAppLockCallbacks();
}

void AppModel::deferLockSetupOnFreshInstall(StartupRun&) {
    deferAppLockSetupIfFreshInstall();
}

void AppModel::activateAccount(StartupRun&) {
    activateAccountUnlessLocked();
}

// The backup controller's automatic-backup switch and its account-phase subscription join here.
void AppModel::subscribeToAccount(StartupRun&) {
    subscribeToAccountGate();
}

void AppModel::decideLayoutRestore(StartupRun& run) {
    run.restoreLayout = run.loadedSettings.restoreSessionOnLaunch ||
                        contains(run.pendingRestore.restored, KelvraBackupArchive::includedFiles()[1]);
}

// After the constructor returns, so that the window is there to show it.
void AppModel::announceStagedRestore(StartupRun& run) {
    const auto& restore = run.pendingRestore;
    if (restore.restored.empty() && restore.notRestored.empty())
        return;
    ToastOptions options;
    std::string text;
    if (restore.notRestored.empty()) {
        text = "Configuration restored";
        options.detail = "Your settings and workspaces are back. Agents were not started.";
    } else {
        text = "Configuration not fully restored";
        options.kind = ToastKind::error;
        options.detail = "Not restored: " + joined(restore.notRestored) + ". " +
                         (restore.keptStaging ? "The backup's copies are kept in " +
                                                    DataPaths::abbreviatingHome(restore.keptStaging->string()) + "."
                                              : std::string("The backup's copies are kept for the next launch."));
    }
    QMetaObject::invokeMethod(
        this, [this, text = std::move(text), options = std::move(options)] { showToast(text, options); },
        Qt::QueuedConnection);
}

void AppModel::restoreLayoutOrOpenWizard(StartupRun& run) {
    if (run.restoreLayout && restoreSession()) {
        reopenRememberedSidebarTool(run.loadedSettings);
        return;
    }
    // No workspace and no sheet exist yet, so only the lock and the gate can hold the wizard back.
    presentLaunchModalIfClear();
}

// The search, Linear, internal-platform and chat tools reopen here as they join. A browser
// tool has nothing to reopen, so it is forgotten.
void AppModel::reopenRememberedSidebarTool(const AppSettings& loaded) {
    const auto tool = loaded.activeSidebarTool;
    if (tool == SidebarTool::git) {
        openGitSidebar(false);
        return;
    }
    const bool forget = tool == SidebarTool::browser || (tool == SidebarTool::quennmark && !isOffered(*tool));
    if (!forget)
        return;
    AppSettings settings = m_settings;
    settings.activeSidebarTool = std::nullopt;
    setSettings(std::move(settings));
}

void AppModel::installNotificationDelegate(StartupRun&) {
    notificationCenter().setOnActivatePane(StartupHandOvers::notificationClick(this));
}

void AppModel::subscribeToActivation(StartupRun&) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            markActiveTabCompletionsSeen();
            refreshSimulatorAvailability();
        }
    });
}

// The menu-bar item and the automation scheduler attach before this step, the handoff, credit
// watch, model catalogue and automation forwarding after it, as they join.
void AppModel::startReleaseUpdater(StartupRun&) {
    m_releaseUpdater->setOnStaged(StartupHandOvers::releaseStaged(this));
    m_releaseUpdater->start();
}

// Scrollback of panes that did not come back is dropped. A layout file that was set aside may be
// repaired and put back, so its panes' scrollback stays.
// Ends with the first scan of the open repositories' commands and skills and the simulator check.
void AppModel::pruneScrollback(StartupRun&) {
    if (!m_layoutSetAside) {
        std::set<Uuid> keeping;
        for (const auto& workspace : m_tabs) {
            for (const Uuid& pane : workspace->allLeafIDs())
                keeping.insert(pane);
        }
        m_blockStore.pruneOrphans(keeping);
    }
    refreshSlashCommandsSoon();
    refreshSkillsSoon();
    refreshSimulatorAvailability();
}

bool AppModel::isTerminalBusy(const Uuid& pane) const {
    const TerminalSession* session = m_terminalSessions.find(pane);
    if (!session)
        return false;
    const int master = session->pty().masterFD();
    if (master < 0)
        return true;
    const pid_t foreground = ::tcgetpgrp(master);
    return foreground <= 0 || foreground != session->pty().childPID();
}

} // namespace kelvra
