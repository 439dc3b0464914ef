#pragma once

#include <QKeySequence>
#include <QObject>
#include <QSizeF>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Account/DisabledAccountController.h"
#include "Account/KelvraAccountController.h"
#include "AppLock/AppLockController.h"
#include "AppModel/AppModal.h"
#include "AppModel/AppPage.h"
#include "AppModel/AssignmentBeam.h"
#include "AppModel/PaneArrival.h"
#include "AppModel/PaneCloseRequest.h"
#include "AppModel/PaneModelMap.h"
#include "AppModel/PromptImproverSeed.h"
#include "AppModel/PromptTarget.h"
#include "AppModel/PromptTargetChoice.h"
#include "AppModel/PromptTargetGroup.h"
#include "AppModel/ReleaseCheckNotice.h"
#include "AppModel/RecycleDraft.h"
#include "AppModel/ReviewPromptTargetResolution.h"
#include "AppModel/ScrollbackWriter.h"
#include "AppModel/SessionSnapshot.h"
#include "AppModel/StartupServices.h"
#include "AppModel/TerminalPrelaunchOutcome.h"
#include "AppModel/Toast.h"
#include "AppModel/WorkspaceTab.h"
#include "Bundle/ApplicationBundle.h"
#include "Browser/BrowserPaneModel.h"
#include "Checkpoints/CheckpointEngine.h"
#include "Crew/CrewLaunchOptions.h"
#include "Crew/CrewMember.h"
#include "Crew/CrewModel.h"
#include "FileViewer/FileViewerModel.h"
#include "Presets/PresetLaunchPlan.h"
#include "Presets/PresetStore.h"
#include "Panes/PaneDropZone.h"
#include "Workspaces/WorkspaceGroupingLogic.h"

#include "AgentAccounts/AgentAccountsModel.h"
#include "AgentAccounts/PaneAccountSpawn.h"
#include "AgentAccounts/PaneAgentAccount.h"
#include "Agents/CLIAgent.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "Assistant/AssistantAgentTools.h"
#include "Assistant/AssistantWorkspaceTools.h"
#include "Completion/CommandHistory.h"
#include "Input/PaneCommandLog.h"
#include "Input/ShortcutAction.h"
#include "Notifications/AgentNotificationCenter.h"
#include "Persistence/BlockScrollbackStore.h"
#include "Git/GitCommit.h"
#include "Git/GitReviewModel.h"
#include "ReleaseUpdater/ReleaseUpdater.h"
#include "MCP/MCPConnectionsModel.h"
#include "MCP/RepositoryRoots.h"
#include "Memory/MemoryModel.h"
#include "Releases/ReleaseNote.h"
#include "Scheduler/ScheduledTask.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsCategory.h"
#include "Simulator/SimulatorLauncher.h"
#include "Sidebar/SidebarTool.h"
#include "Skills/SkillStore.h"
#include "SlashCommands/SlashCommandStore.h"
#include "Terminal/TerminalLinkPolicy.h"
#include "Terminal/TerminalSession.h"
#include "core/DataPaths.h"
#include "core/OrderedFileWriter.h"
#include "Theme/Theme.h"
#include "Updates/UpdateMonitor.h"
#include "Workspaces/WorkspaceGroup.h"

namespace kelvra {

class SettingsStore;
class StartupHandOvers;
struct StartupRun;

// The one application model of the process: the workspaces and their panes, the settings and
// theme, each pane's session and models, and what the window shows over them (toasts, pages,
// modals, menus, pending confirmations). Created once by the application entry and handed to every
// view; lives until the process ends. Main thread only.
//
// Published fields announce with willChange() while the old value is still visible, then with
// their own signal; silent fields announce nothing. Writing activeTabIndex, settings,
// isNewTabMenuOpen, paneAgentMenuPaneID or activeSidebarTool runs its side effects within the
// write, after the announcement. Operations that take ids or indexes ignore unknown ones. Every
// delay runs on the scheduler it is given.
class AppModel final : public QObject {
    Q_OBJECT

public:
    using PromptTarget = kelvra::PromptTarget;
    using PromptTargetChoice = kelvra::PromptTargetChoice;
    using PromptTargetGroup = kelvra::PromptTargetGroup;
    using ReviewPromptTargetResolution = kelvra::ReviewPromptTargetResolution;
    // Where a pane is: (workspace index, pane-tab index).
    using PaneLocation = std::pair<int, int>;

    using ToastOptions = kelvra::ToastOptions;

    static constexpr std::chrono::milliseconds layoutSaveDelay{500};
    static constexpr std::chrono::milliseconds workspaceChangeDebounce{1000};
    static constexpr std::chrono::milliseconds toastLifetime{4000};
    static constexpr std::chrono::milliseconds toastWithActionLifetime{10000};

    // `settings` as loaded at start; the theme is the one they name. Settings writes are saved
    // through `settingsStore`.
    AppModel(AppSettings settings, std::unique_ptr<SettingsStore> settingsStore,
             std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), QObject* parent = nullptr);
    // --- Start-up: construction order and hand-overs ---
    // The application's model, built from the data directory: applies a staged configuration
    // restore, loads the environment file and the settings, builds the stores and controllers,
    // hands them their callbacks, then restores the layout or opens a launch wizard. Runs the
    // steps of startupStepNames() in that order; never fails.
    explicit AppModel(StartupServices services, QObject* parent = nullptr);
    static std::vector<std::string_view> startupStepNames();
    // A program other than the pane's shell holds its terminal's foreground. A pane without a
    // session is not busy; one whose terminal cannot tell is.
    bool isTerminalBusy(const Uuid& pane) const;
    ~AppModel() override;

    // Workspaces and layout.
    const std::vector<std::shared_ptr<WorkspaceTab>>& tabs() const { return m_tabs; }
    // Reorders or drops workspaces; new ones join through addWorkspace.
    void setTabs(std::vector<std::shared_ptr<WorkspaceTab>> tabs);
    // Appends a workspace its creator built, watches it for the layout save and schedules one.
    void addWorkspace(std::shared_ptr<WorkspaceTab> workspace);
    int activeTabIndex() const { return m_activeTabIndex; }
    void setActiveTabIndex(int index);
    // Null when the index is outside the workspaces.
    std::shared_ptr<WorkspaceTab> activeTab() const;
    const std::vector<WorkspaceGroup>& groups() const { return m_groups; }
    void setGroups(std::vector<WorkspaceGroup> groups);
    // The first group with that id; null when none has it.
    const WorkspaceGroup* group(const Uuid& id) const;

    // Locating and showing panes.
    std::optional<PaneLocation> locatePane(const Uuid& pane) const;
    // Null when no workspace holds the pane.
    std::shared_ptr<WorkspaceTab> workspaceTab(const Uuid& pane) const;
    // Shows the workspace (leaving any page) and expands its collapsed group; no save for that.
    void activateTab(int index);
    // Shows the pane's workspace and pane tab and focuses it; false for an unknown pane.
    bool focusPane(const Uuid& pane);
    // The active workspace's focused terminal's directory, else its first terminal's.
    std::optional<std::string> activeTabWorkingDirectory() const;

    // Settings and theme.
    const AppSettings& settings() const { return m_settings; }
    void setSettings(AppSettings settings);
    const Theme& theme() const { return m_theme; }
    // Changes the theme and stores its name in the settings (which saves them).
    void setTheme(const Theme& theme);
    // Mirrors the language-model settings into OPENAI_API_KEY, OPENAI_MODEL and OPENAI_BASE_URL of
    // this process, for the children started afterwards. A value is set when its trimmed setting
    // is not empty, and removed only while the variable still holds exactly what `previous` put
    // there, so a value the user exported stays. Main thread only.
    static void applyOpenAIEnvironment(const AppSettings& settings, const std::optional<AppSettings>& previous);
    // The requested folder when it exists, else the working directory of the first of `panes`
    // that has a session, else the request unchanged.
    static std::string effectiveLaunchDirectory(const std::string& requested,
                                                const PaneModelMap<TerminalSession>& sessions,
                                                const std::vector<Uuid>& panes);

    // Per-pane sessions and models (silent).
    PaneModelMap<TerminalSession>& terminalSessions() { return m_terminalSessions; }
    const PaneModelMap<TerminalSession>& terminalSessions() const { return m_terminalSessions; }
    PaneModelMap<CLIAgentSessionTracker>& agentTrackers() { return m_agentTrackers; }
    const PaneModelMap<CLIAgentSessionTracker>& agentTrackers() const { return m_agentTrackers; }
    PaneModelMap<GitReviewModel>& gitReviewModels() { return m_gitReviewModels; }
    const PaneModelMap<GitReviewModel>& gitReviewModels() const { return m_gitReviewModels; }

    // Keyboard shortcuts of menus and hints.
    // The action's chord in force as a menu shortcut; none when it has no chord, or when the Kesta
    // bar's shortcut is the same chord (the bar keeps the key).
    std::optional<QKeySequence> menuShortcut(ShortcutAction action) const;
    // The action's chord in force in native text ("Ctrl+Shift+T"), whoever else holds it; none
    // when it has no chord.
    std::optional<QString> shortcutHint(ShortcutAction action) const;

    // Toasts.
    const std::vector<Toast>& toasts() const { return m_toasts; }
    // Adds a notice, or rewrites in place (same id and position) the one tagged `objectID`. A
    // notice that is not persistent is removed 4 s after its latest showing (10 s with an
    // action); a persistent showing cancels any removal still pending.
    void showToast(std::string text, ToastOptions options = {});
    void removeToast(const std::string& objectID);
    void dismissToast(const Uuid& id);

    // Pages and floating UI.
    const std::optional<AppPage>& activeAppPage() const { return m_activeAppPage; }
    void setActiveAppPage(std::optional<AppPage> page);
    const std::optional<SettingsCategory>& settingsCategory() const { return m_settingsCategory; }
    void setSettingsCategory(std::optional<SettingsCategory> category);
    SettingsCategory lastSettingsCategory() const { return m_lastSettingsCategory; }
    void setLastSettingsCategory(SettingsCategory category) { m_lastSettingsCategory = category; }
    // Show the page and close the settings page.
    void openAppPage(AppPage page);
    // Show the page, or the workspaces when it is shown; the settings page stays as it is.
    void toggleAppPage(AppPage page);
    // Back to the workspaces, closing the settings page.
    void leaveAppPage();
    // Closes the modal, palettes, menus and pending confirmations (dropped, not carried out)
    // before something takes the whole window. Pages, the find bar, the history popover and the
    // copilot bar stay.
    void dismissFloatingUI();

    // --- Opening the settings (menu command, account menu) ---
    // Closes the floating UI and shows the settings on `category`; without one on the page shown,
    // else the last one shown. A page the account state does not offer gives the appearance page.
    void openSettings(std::optional<SettingsCategory> category);

    // Presentation state.
    bool isCommandPaletteOpen() const { return m_isCommandPaletteOpen; }
    void setCommandPaletteOpen(bool open);
    bool isHistorySearchOpen() const { return m_isHistorySearchOpen; }
    void setHistorySearchOpen(bool open);
    const std::optional<Uuid>& historyPopoverPaneID() const { return m_historyPopoverPaneID; }
    void setHistoryPopoverPaneID(std::optional<Uuid> pane);
    const std::optional<Uuid>& terminalFindPaneID() const { return m_terminalFindPaneID; }
    void setTerminalFindPaneID(std::optional<Uuid> pane);
    std::int64_t terminalFindFocusToken() const { return m_terminalFindFocusToken; }
    void setTerminalFindFocusToken(std::int64_t token);
    // Opening the new-tab menu closes a pane's agent menu, and the reverse.
    bool isNewTabMenuOpen() const { return m_isNewTabMenuOpen; }
    void setNewTabMenuOpen(bool open);
    const std::optional<Uuid>& paneAgentMenuPaneID() const { return m_paneAgentMenuPaneID; }
    void setPaneAgentMenuPaneID(std::optional<Uuid> pane);
    QSizeF paneAgentMenuGridSize() const { return m_paneAgentMenuGridSize; }
    void setPaneAgentMenuGridSize(QSizeF size) { m_paneAgentMenuGridSize = size; }
    bool isAssistantBarOpen() const { return m_isAssistantBarOpen; }
    void setAssistantBarOpen(bool open);
    const std::optional<AppModal>& activeModal() const { return m_activeModal; }
    void setActiveModal(std::optional<AppModal> modal);
    const std::optional<Uuid>& presetWizardTargetGroupID() const { return m_presetWizardTargetGroupID; }
    void setPresetWizardTargetGroupID(std::optional<Uuid> group) { m_presetWizardTargetGroupID = group; }
    const std::optional<PaneCloseRequest>& pendingPaneClose() const { return m_pendingPaneClose; }
    void setPendingPaneClose(std::optional<PaneCloseRequest> request);
    const std::optional<TerminalLinkRequest>& pendingLinkOpen() const { return m_pendingLinkOpen; }
    void setPendingLinkOpen(std::optional<TerminalLinkRequest> request);
    TerminalLinkTarget lastLinkOpenTarget() const { return m_lastLinkOpenTarget; }
    void setLastLinkOpenTarget(TerminalLinkTarget target) { m_lastLinkOpenTarget = target; }
    // The git tool's model; dropped when the tool sidebar leaves the git tool.
    GitReviewModel* gitSidebar() const { return m_gitSidebar.get(); }
    void setGitSidebar(std::unique_ptr<GitReviewModel> model);
    // Leaving a tool drops its model; the choice is stored in the settings (which saves them).
    const std::optional<SidebarTool>& activeSidebarTool() const { return m_activeSidebarTool; }
    void setActiveSidebarTool(std::optional<SidebarTool> tool);
    // Text waiting to be placed into a pane's input composer.
    const std::optional<std::pair<Uuid, std::string>>& pendingInputInjection() const { return m_pendingInputInjection; }
    void setPendingInputInjection(std::optional<std::pair<Uuid, std::string>> injection);

    // Raised when any pane's agent state, or a pane's shown title, may have changed.
    std::int64_t agentStateGeneration() const { return m_agentStateGeneration; }
    void setAgentStateGeneration(std::int64_t generation);
    std::int64_t paneTitleGeneration() const { return m_paneTitleGeneration; }
    void setPaneTitleGeneration(std::int64_t generation);

    // Display titles: the one source of workspace and pane names for every view.
    std::string displayTitle(const WorkspaceTab& workspace) const;
    std::optional<std::string> paneDisplayTitle(const Uuid& pane, const WorkspaceTab& workspace) const;
    // The folder line of a workspace card, home shown as "~".
    std::optional<std::string> displayPath(const WorkspaceTab& workspace) const;
    // The workspace's colour, else its group's, else its border's.
    std::optional<int> auraColorIndex(const WorkspaceTab& workspace) const;

    // The layout file. A save is written 0.5 s after the last request; a change inside a workspace
    // requests one 1 s after the last change of its burst. A save still pending when the
    // application quits is written before it exits.
    void persistSessionSoon();
    // Snapshots and encodes the layout now and hands it to the layout writer, which puts
    // session_layout.json on disk in the background; nothing without a workspace. Silent on every
    // failure.
    void persistSession();
    // Returns once every layout handed to the writer is on disk.
    void waitForLayoutWrites();
    SessionSnapshot sessionSnapshot() const;

    // Opening workspaces. A new workspace holds one terminal pane in one pane tab; its origin is
    // the folder its shell starts in, and it joins that project's group.
    // A plain shell in `workingDirectory` (where the terminal starts by default when none);
    // shown at once, leaving any page, when `focus`.
    std::shared_ptr<WorkspaceTab> addTab(const std::optional<std::string>& workingDirectory, bool focus,
                                         bool nativeTerminal);
    // A new shown workspace in that group; nothing for an unknown group.
    void addTab(const Uuid& group);
    // A workspace of an automation run: its shell types `launchCommand` in `cwd`; it stays in the
    // background and out of the crew's reach. Returns its terminal pane.
    std::optional<Uuid> openAutomationRunTab(const std::string& cwd, const std::string& title,
                                             const std::string& launchCommand);

    // Closing workspaces, pane tabs and panes. Whatever closes, each pane that disappears is
    // released: its session hung up and every per-pane entry dropped.
    // Removes the workspace with its panes (and its container); the shown workspace stays shown
    // unless it is the one that closes.
    void closeTab(int index);
    // Removes the pane from its tree; its pane tab goes with its last pane, and the workspace
    // with its last pane tab.
    void closePane(const Uuid& pane);
    void closePaneTab(const Uuid& paneTab, const WorkspaceTab& workspace);
    // Nothing when `kept` is not one of the workspace's pane tabs.
    void closeOtherPaneTabs(const Uuid& kept, const WorkspaceTab& workspace);
    // Asks first (through pendingPaneClose) while confirmPaneClose is on and Alt is not held;
    // otherwise closes at once.
    void requestClosePane(const Uuid& pane);
    void requestClosePaneTab(const Uuid& paneTab, const WorkspaceTab& workspace);
    // Clears the pending request, then carries it out.
    void confirmPendingPaneClose();
    // Whether Alt (the Option key) is held right now; the default asks the application.
    void setOptionKeyProbe(std::function<bool()> probe) { m_optionKeyHeld = std::move(probe); }
    // How a closed workspace's container is removed; the default starts IsolatedWorkspace's.
    void setContainerRemover(std::function<void(const std::string&)> remover) { m_removeContainer = std::move(remover); }

    // Workspace groups. Every reordering goes through applyGrouping: the sidebar computes a new
    // order with WorkspaceGroupingLogic over groupingEntries() and hands it back here.
    WorkspaceGroupingLogic::Entries groupingEntries() const;
    // Orders the workspaces as listed and sets their groups from the entries; unknown ids are
    // skipped and unlisted workspaces follow ungrouped. The active workspace stays active and
    // groups left without members go.
    void applyGrouping(const WorkspaceGroupingLogic::Entries& entries);
    // A new hand-made group ("Group n") around an ungrouped workspace, where it stands.
    void createGroup(const Uuid& tab);
    // The workspace leaves any group it had and joins this one.
    void assign(const Uuid& tab, const Uuid& group);
    // The workspace becomes the group's last member.
    void dropWorkspace(const Uuid& tab, const Uuid& group);
    void moveWorkspaceGroupToEnd(const Uuid& group);
    // The members stay where they are, ungrouped; the group goes.
    void ungroup(const Uuid& group);
    // Closes every member workspace, without asking.
    void closeGroup(const Uuid& group);
    // Spaces and tabs around the name are dropped; a blank name keeps the old one.
    void renameGroup(const Uuid& group, const std::string& name);
    void setGroupColor(const Uuid& group, std::optional<int> colorIndex);
    void toggleGroupCollapsed(const Uuid& group);
    // Files an ungrouped workspace with an origin folder under that folder's project group, made
    // when missing. The home folder and "/" stand for no project.
    void autoGroupIfNeeded(WorkspaceTab& tab);

    // Rearranging panes and pane tabs. Selecting and maximising are never saved; every other
    // change schedules a layout save.
    // The pane tab's own title, else its focused pane's, else "Tab".
    std::string paneTabTitle(const WorkspaceTab::PaneTab& paneTab, const WorkspaceTab& workspace) const;
    // Shows only this pane of its pane tab (focusing it), or the whole tree again.
    void toggleMaximizePane(const Uuid& pane);
    // Within one pane tab: the centre swaps the two panes; an edge puts the dragged pane on that
    // side of the target, or swaps them when that would not change the arrangement.
    void movePane(const Uuid& pane, const Uuid& onto, PaneDropZone zone);
    // Docks the pane along an edge of its whole pane tab.
    void movePane(const Uuid& pane, SplitDirection toWorkspaceEdge);
    // Spaces and tabs around the title are dropped; a blank title brings back the derived one.
    void renamePane(const Uuid& pane, const std::string& title);
    void renamePaneTab(const Uuid& paneTab, WorkspaceTab& workspace, const std::string& title);
    // Selects a pane tab of the workspace (the active one when null), leaving any page.
    void activatePaneTab(int index, WorkspaceTab* workspace = nullptr);
    // Within the active workspace, wrapping around in both directions.
    void activatePaneTabByDelta(int delta);
    // 1-based within the active workspace; 9 and above select the last pane tab.
    void activatePaneTabByNumber(int number);
    // The moved pane tab takes the other's place; the selected pane tab stays selected.
    void movePaneTab(const Uuid& moved, const Uuid& before, WorkspaceTab& workspace);

    // --- App lock, account gate, launch modals, update checks and what's new ---

    using AccountPhase = kelvra::AccountPhase;
    // The running build's short version; none outside an installed build.
    using RunningVersion = std::function<std::optional<QString>()>;
    using ReleaseNotes = std::function<std::vector<ReleaseNote>()>;

    static constexpr const char* releaseCheckTag = "release-check";

    AppLockController& appLock() const { return *m_appLock; }
    KelvraAccountController& account() const { return *m_account; }
    UpdateMonitor& updateMonitor() const { return *m_updateMonitor; }
    ReleaseUpdater& releaseUpdater() const { return *m_releaseUpdater; }
    // Start-up hands over the controllers it built, before it installs the callbacks and
    // subscriptions below; until then the model holds its own (the profile's app lock, a disabled
    // account, the monitor and a disabled updater of this program's bundle).
    void setAppLock(std::unique_ptr<AppLockController> lock);
    void setAccount(std::unique_ptr<KelvraAccountController> account);
    void setUpdateMonitor(std::unique_ptr<UpdateMonitor> monitor);
    void setReleaseUpdater(std::unique_ptr<ReleaseUpdater> updater);
    // No settings file existed at start.
    bool launchWasFreshInstall() const { return m_launchWasFreshInstall; }
    void setLaunchWasFreshInstall(bool fresh) { m_launchWasFreshInstall = fresh; }
    // Where markWhatsNewSeen reads the running version and the notes; by default the bundle's.
    void setReleaseNotesSource(RunningVersion runningVersion, ReleaseNotes notes);

    // The account gate blocks while the account wants the user (dormant, signed out, needs
    // attention), except while the app lock waits in a deferred password set-up.
    static bool accountGateBlocks(const AccountPhase& account, AppLockController::Phase lock, bool setupDeferred);
    bool isAccountGateBlocking() const;

    // Start-up steps. On a fresh install whose onboarding was never shown, the lock's password
    // set-up waits for the setup wizard.
    void deferAppLockSetupIfFreshInstall();
    // Activates the account now unless the lock blocks; the unlock activates it otherwise.
    void activateAccountUnlessLocked();
    // Locking clears the floating interface and the settings page; unlocking activates the
    // account, then opens the launch wizard when nothing covers the window; a working agent holds
    // the idle lock off; the biometrics switch and the time-out come from the current settings.
    void installAppLockCallbacks();
    // From now on: the gate coming up clears the floating interface and the settings page; the
    // gate going down opens the launch wizard when nothing covers the window. The value at
    // subscription and repeats of a value do nothing.
    void subscribeToAccountGate();

    // Opens the setup wizard (fresh install, onboarding never shown) or the preset wizard, unless
    // the lock or the gate blocks, a workspace exists or a sheet is open.
    void presentLaunchModalIfClear();
    // The preset wizard over any open sheet, its workspace to join the group; unknown group:
    // nothing.
    void openPresetWizard(const Uuid& group);

    // The check-for-updates command: a newer build on disk wins; otherwise the release feed when
    // the updater is enabled (its answer arrives later), else what the monitor found.
    void checkForUpdates();
    // Records that the notes of the running version were seen: the note's own version text goes
    // into the settings (which saves them). Nothing without a running version or its note.
    void markWhatsNewSeen();
    // The sidebar's what's-new card: the running version's note from the same source
    // markWhatsNewSeen reads; none without a running version or its note.
    std::optional<ReleaseNote> runningReleaseNote() const;
    // The notice of a finished agent-account sign-in ("“<name>” is signed in", the agent and the
    // e-mail as detail); an account that is not its kind's default gets "Make default". Handed to
    // the accounts model as its sign-in callback at start-up.
    void announceAccountSignIn(const AgentAccount& account, const AgentAccountStatus& status);

    // --- Terminal panes: registration and hooks, agent state, scrollback, splits beside ---

    using AccountPins = std::map<AgentAccountKind, AgentAccountSelection>;
    // A pane's step before its shell starts (a crew worker's worktree); runs on the main thread.
    using TerminalPrelaunch = std::function<QCoro::Task<TerminalPrelaunchOutcome>()>;
    using Clock = std::function<Date()>;

    static constexpr std::chrono::milliseconds agentStateBumpDelay{66};
    static constexpr std::chrono::milliseconds quietCheckInterval{2100};
    // An agent that printed this recently keeps the quiet check going.
    static constexpr std::chrono::milliseconds recentOutputWindow{2000};
    static constexpr std::chrono::milliseconds scrollbackSaveDelay{2000};
    static constexpr std::chrono::milliseconds arrivalGlowLifetime{1570};
    static constexpr double defaultGridWidth = 1600;
    static constexpr double defaultGridHeight = 1000;

    // Gives a terminal pane its session (an id of its own) and agent tracker, hooks both to the
    // model and files them under the pane id; the shell starts once the pane's scrollback is read
    // (none for a native terminal) and `prelaunch` has run, and only if the pane still holds this
    // session by then. A bare native shell (no prelaunch, no launch command) starts before the
    // call returns; any other after it. A session the pane had before is ended first.
    void registerTerminal(const Uuid& pane, const std::optional<std::string>& workingDirectory,
                          const std::optional<std::string>& launchCommand, bool nativeTerminal,
                          const std::optional<IsolationSpec>& isolation, const AccountPins& accountPins,
                          TerminalPrelaunch prelaunch = {});
    // Drops everything the model holds for a terminal pane: ends its shell, drops its session,
    // tracker, account records, pending scrollback save and arrival glow, and deletes its
    // scrollback file. Unknown panes are ignored.
    void releaseTerminal(const Uuid& pane);

    AgentAccountsModel& agentAccounts() { return *m_agentAccounts; }
    CommandHistory& history() { return *m_history; }
    PaneCommandLog& paneCommandLog() { return *m_paneCommandLog; }
    const BlockScrollbackStore& blockStore() const { return m_blockStore; }
    const std::unordered_map<Uuid, PaneAccountSpawn>& paneAccountSpawns() const { return m_paneAccountSpawns; }
    // The login each pane's agent was launched with.
    std::unordered_map<Uuid, PaneAgentAccount>& paneAgentAccounts() { return m_paneAgentAccounts; }

    // Raises agentStateGeneration once, 0.066 s after the first call of a burst.
    void bumpAgentStateSoon();
    // Panes of the workspace (every pane tab) whose agent waits for the user or holds an unseen
    // finished turn.
    int awaitingAgentCount(const WorkspaceTab& workspace) const;
    // The session's pane runs an agent and is shown (the active pane tab of the active
    // workspace) while the application is active.
    bool isAgentPaneOnScreen(const TerminalSession* session) const;
    // Panes of every workspace in which an agent runs.
    int liveAgentSessionCount() const;
    // Opens the pane's Claude Code or Codex again beside it, under another login; Claude Code
    // resumes the same conversation when its session id is known. Other agents: nothing.
    void continueAgent(const Uuid& pane, const AgentAccountSelection& selection, QSizeF gridSize);

    // Opens the pane's agent menu, or closes it when it is open on that pane.
    void togglePaneAgentMenu(const Uuid& pane, QSizeF gridSize);
    // A plain shell beside the pane, in the pane's mode; none for an unknown pane.
    std::optional<Uuid> addTerminalPane(const Uuid& beside, QSizeF gridSize);
    // A terminal pane split off beside the pane, running the command under the pinned logins (with
    // the crew's plan for an agent), in the source pane's folder, container and mode unless
    // `nativeTerminal` says otherwise; it glows in `arrivalColor`. None for an unknown pane.
    std::optional<Uuid> splitBeside(const Uuid& pane, QSizeF gridSize, const std::optional<std::string>& launchCommand,
                                    std::optional<bool> nativeTerminal, const Color& arrivalColor,
                                    const AccountPins& accountPins,
                                    CrewPlacement placement = CrewPlacement::automatic);
    const std::unordered_map<Uuid, PaneArrival>& paneArrivals() const { return m_paneArrivals; }
    // Lets the pane glow in `color` for 1.57 s, replacing a glow it still has.
    void markPaneArrival(const Uuid& pane, const Color& color);
    // The login of the pane's agent as its header names it; none when the pane recorded none or
    // its kind has no extra accounts at all.
    std::optional<std::string> paneAgentAccountLabel(const Uuid& pane) const;
    // "Make default" of a sign-in notice: the signed-in account becomes its kind's default; a
    // failure to save is dropped with the notice.
    void makeAccountDefault(const AgentAccount& account);

    // Writes the pane's finished blocks to its scrollback file in the background now.
    void persistBlocks(const Uuid& pane);
    // Returns once every scrollback save handed to the writer is done.
    void waitForScrollbackWrites();

    // Test seams: the time the model and the trackers it creates read, whether the application
    // is the active one (by default Qt's application state), and how a pane's blocks are saved
    // (by default the scrollback store).
    void setClock(Clock clock);
    void setApplicationActiveProvider(std::function<bool()> provider);
    void setScrollbackSaver(ScrollbackWriter::Save save);

    // --- Checkpoints at agent turns and rewinds ---
    void startCheckpointSweep(StartupRun& run);
    // Starts a checkpoint of the pane's repository with the current settings; none when
    // checkpoints are off or the pane has no session.
    std::optional<QFuture<void>> recordCheckpoint(CheckpointTrigger trigger, const Uuid& pane,
                                                  std::optional<CLIAgent> agent, std::optional<std::string> prompt);
    void installCheckpointBarriers(const Uuid& pane, TerminalSession& session);
    // Calls `resume` once the checkpoint ended or the barrier's cap passed, whichever is first.
    void resumeAfterCheckpoint(std::optional<QFuture<void>> checkpoint, std::function<void()> resume);
    void recordAgentEventCheckpoint(const Uuid& pane, const CLIAgentEvent& event);
    void scheduleQuietCheckpoint(const Uuid& pane);
    void fireQuietCheckpoint(const Uuid& pane);
    void recordCodexCompletion(const Uuid& pane);
    void forgetCheckpointPane(const Uuid& pane);
    QCoro::Task<void> runRewind(AgentCheckpoint checkpoint, std::string repoKey, std::optional<std::string> toplevel,
                                std::int64_t retention, std::string relativePhrase);

    std::unique_ptr<CheckpointEngine> m_checkpoints =
        std::make_unique<CheckpointEngine>(DataPaths::checkpointsDirectory());
    std::unordered_map<Uuid, std::unique_ptr<ScheduledTask>> m_quietCheckpointWork;
    std::unordered_map<Uuid, Date> m_quietCheckpointArmedAt;
    static constexpr std::chrono::milliseconds quietCheckpointArmingThrottle{500};
    static constexpr std::chrono::milliseconds quietCheckpointDelay{2600};
    static constexpr std::chrono::milliseconds quietCheckpointThreshold{2000};
    static constexpr std::chrono::milliseconds checkpointBarrierCap{2000};

    // --- Start-up: restoring the layout ---

    // Rebuilds the workspaces of session_layout.json once, before any workspace exists: pane ids
    // are kept, workspace and pane-tab ids are new, and terminal panes start plain shells. True
    // when a workspace exists afterwards. A file that exists but cannot be used is set aside.
    bool restoreSession();
    // The last restore found the layout file unusable and set it aside.
    bool layoutWasSetAside() const { return m_layoutSetAside; }

    // --- Agents working, for the menu-bar status and the app lock ---

    // Some pane's agent works on a submitted prompt at that time.
    bool hasWorkingAgent(Date at) const;

    // --- Prompt delivery, prompt targets and agent attention ---

    static constexpr std::chrono::milliseconds assignmentBeamLifetime{1350};

    // Puts text into the pane without pressing Return, focusing it: pasted into the full-screen
    // program that holds the pane, else left in pendingInputInjection for the pane's composer.
    // False, with an error toast, when the pane has no session or is in no workspace.
    bool injectPrompt(const Uuid& pane, const std::string& text);
    // Types the text into the agent running in the pane and presses Return. False, doing nothing
    // at all, unless the pane has a session, a workspace and a tracker that detected an agent.
    bool sendPrompt(const Uuid& pane, const std::string& text);
    // Stages a question about the commit in the active pane tab's focused terminal, else its first.
    void askAgent(const GitCommit& commit, const std::string& repoPath);
    // Every terminal pane with a session, agent panes first, each part in workspace and tree order.
    std::vector<PromptTarget> terminalPromptTargets() const;
    // The terminal panes of each workspace that has any, in tree order.
    std::vector<PromptTargetGroup> promptTargetGroups() const;
    // Where review comments of the active workspace go.
    ReviewPromptTargetResolution resolveReviewPromptTarget() const;
    // One agent target wins whatever is focused; several are a choice; without agents the
    // focused target, else the first.
    static ReviewPromptTargetResolution resolveReviewPromptTarget(const std::vector<PromptTarget>& targets,
                                                                  const std::optional<Uuid>& focusedPane);
    const std::vector<AssignmentBeam>& assignmentBeams() const { return m_assignmentBeams; }
    // A beam to the pane in its agent's colour (else the theme's accent), gone 1.35 s later.
    void fireAssignmentBeam(const Uuid& pane);
    // Counts the blocked panes and unseen completions of every workspace onto the launcher badge.
    void refreshDockBadge();
    // The desktop notifications and launcher badge of this model's panes; joins the session bus
    // when first needed.
    AgentNotificationCenter& notificationCenter();

    // --- The copilot's hands on the agents ---

    // The live agents (terminal panes whose tracker knows the agent and a callsign) of every
    // workspace, in workspace and pane order.
    std::vector<AssistantAgentTools::RosterEntry> assistantAgentRoster() const;
    // Types a task into the agent with that callsign, refined by the prompt improver when one is
    // configured. Never fails: a refusal is a text beginning "Error: ".
    QCoro::Task<std::string> assistantAssignTask(std::string callsign, std::string prompt);

    // --- The copilot's hands on the layout ---
    // Each answers the text the copilot's language model reads next and never fails: a refusal is
    // a text beginning "Error: ". What they change shows as Kesta's toasts, focus and beams.

    // The pane as the copilot is told about it.
    AssistantWorkspaceTools::PaneInfo assistantPaneInfo(const PaneLeaf& leaf, const WorkspaceTab& workspace) const;
    // A new shown workspace of the requested panes in `directory` (a leading "~" is home; none:
    // where the active workspace works), named `name` or after its panes.
    std::string assistantOpenWorkspace(const std::vector<PresetPaneType>& panes,
                                       const std::optional<std::string>& directory,
                                       const std::optional<std::string>& name);
    // Types the agent's command into up to `count` idle terminal panes of the workspace the query
    // names (none: the active one), those of the shown pane tab first.
    std::string assistantLaunchAgents(PresetPaneType agent, int count, const std::optional<std::string>& workspaceQuery);
    // Splits the requested panes into the shown pane tab of the workspace the query names, each
    // off its largest pane.
    std::string assistantAddPanes(const std::vector<PresetPaneType>& panes,
                                  const std::optional<std::string>& workspaceQuery);

    // --- Preset launch, saved presets, browser panes and terminal links ---

    // What the crew is asked for one agent pane of a launch.
    struct CrewLaunchRequest {
        Uuid pane;
        CLIAgent agent;
        Uuid workspace;          // the new workspace's id
        bool isEligible = false; // the launch may join the crew
        std::string sourceDirectory;
        CrewLaunchOptions options;
    };
    // The pane's step before its shell starts (a worker's worktree, say), or none.
    using CrewLaunchPlanner = std::function<TerminalPrelaunch(const CrewLaunchRequest&)>;
    // Set while the crew is present; without it agent panes launch without the crew.
    void setCrewLaunchPlanner(CrewLaunchPlanner planner) { m_crewLaunchPlanner = std::move(planner); }

    // Opens the plan as a new shown workspace of one pane tab, its panes in a column-major grid,
    // then closes the modal and saves. Nothing without panes; an isolated plan whose folder is
    // not a directory only gets an error toast.
    void launchPreset(const PresetLaunchPlan& plan);
    const PresetStore& presetStore() const { return m_presetStore; }
    const std::vector<SavedPreset>& savedPresets() const { return m_savedPresets; }
    // Puts the preset first, dropping any saved one whose lower-cased name is its trimmed,
    // lower-cased name, keeps the first 50 and writes the list.
    void savePreset(const SavedPreset& preset);
    // An index outside the list does nothing and writes nothing.
    void deletePreset(int index);
    // The panes dealt into `columns` columns (at least 1) row by row, each column top to bottom,
    // every pane the same share.
    static PaneNode columnMajorTree(const std::vector<PaneLeaf>& leaves, int columns);

    PaneModelMap<BrowserPaneModel>& browserModels() { return m_browserModels; }
    const PaneModelMap<BrowserPaneModel>& browserModels() const { return m_browserModels; }
    // Gives the pane a new browser model on `url` (a blank page for none), replacing any it had;
    // its page title changes raise paneTitleGeneration.
    void registerBrowser(const Uuid& pane, const std::optional<std::string>& url);

    // A link clicked in a pane's output. Nothing while the app lock or the account gate covers the
    // window. A web link opens where the policy and Shift say, or waits in pendingLinkOpen for the
    // user; any other link always waits there.
    void openTerminalLink(const QUrl& url, const Uuid& fromPane, Qt::KeyboardModifiers modifiers);
    // The open-link dialog's choice; `remember` makes it the policy. Nothing without a request.
    void confirmPendingLinkOpen(TerminalLinkTarget target, bool remember);
    // Puts the waiting link on the clipboard instead of opening it.
    void copyPendingLink();

    // --- Tool sidebar, pane openers and focused-pane commands ---

    // The tool strip: the browser and simulator entries act on the active workspace; a panel tool
    // opens (the sidebar shown, its model made when missing), or closes when it is the one open.
    // A tool this build does not offer does nothing.
    void selectSidebarTool(SidebarTool tool);
    // Points the git tool at the repository of the active workspace's terminal, looked up in the
    // background; the answer is dropped when the user chose another tool meanwhile. Without a
    // terminal or a repository the tool falls back to the files (with a toast when interactive).
    void openGitSidebar(bool interactive);
    // Whether the tool sidebar offers the simulator entry: an iOS app was found for the active
    // workspace and this platform can launch the Simulator (it cannot here).
    bool simulatorAvailableInActiveWorkspace() const { return m_simulatorAvailableInActiveWorkspace; }
    // Probes the active workspace's folder for an iOS app in the background, once per folder at a
    // time; a folder with an app is remembered for the process, one without is probed again.
    void refreshSimulatorAvailability();
    const std::map<std::string, bool>& iosAppRepoCache() const { return m_iosAppRepoCache; }
    const std::set<std::string>& iosDetectionInFlight() const { return m_iosDetectionInFlight; }
    // Test seam: whether the Simulator can be launched (SimulatorLauncher's answer by default).
    void setSimulatorLaunchAvailable(bool available) { m_simulatorLaunchAvailable = available; }

    PaneModelMap<FileViewerModel>& fileViewerModels() { return m_fileViewerModels; }
    const PaneModelMap<FileViewerModel>& fileViewerModels() const { return m_fileViewerModels; }
    // Selects the file where the first file viewer of a pane tab of the active workspace holds it
    // (the same file by its real path), else opens it in a new pane tab; a line becomes the
    // document's pending focus line.
    void openFileViewer(const std::string& path, std::optional<int> line);
    // A git review pane split off to the right of the pane; none for an unknown pane.
    std::optional<Uuid> openGitReviewSplit(const Uuid& from, const std::string& repoPath);
    // Brings forward the repository's review pane (switching its comparison base, or refreshing
    // it), else opens one in a new pane tab of the active workspace.
    void openGitReviewPane(const std::string& repoPath, const std::optional<DiffMode>& mode,
                           const std::optional<std::string>& selecting);
    // Select the pane tab that is a lone pane of that kind, else add one; without an active
    // workspace a new workspace ("Browser", "Swarm", "Race") holds it.
    void openBrowserTab();
    void openSwarmTab();
    void openRaceTab();
    // Announces the launch and hands it to the launcher in the background.
    void openIOSSimulator();
    // The Save File command: writes the focused file viewer's selected document when it has
    // unsaved changes; a failure is an error toast.
    void saveFocusedFileDocument();
    // Where a new Claude Code chat of the workspace starts: its terminal's folder, else its
    // origin, when that is an existing directory; else the home folder.
    std::string claudeChatWorkingDirectory(const WorkspaceTab* workspace) const;

    // A palette, menu, popover or confirmation covers the panes (a modal sheet does not count).
    bool hasOverlayAboveContent() const;
    // Empties the focused terminal's finished blocks.
    void clearFocusedTerminalBlocks();
    // Opens the find bar of the focused terminal, or the focused file viewer's find.
    void performFindCommand();
    // Hands the action to the focused file viewer's editor; nothing while it has none.
    void editorPerformTextFinderAction(TextFinderAction action);
    // The prompt improver for the focused terminal, else the first terminal target of the active
    // workspace.
    void openPromptImprover();
    // The command history popover of the focused terminal, on prompts when an agent runs there.
    void openCommandHistory();
    // Which list the history popover shows first.
    PaneCommandLog::Kind historyPopoverKind() const { return m_historyPopoverKind; }
    void setHistoryPopoverKind(PaneCommandLog::Kind kind);

    // --- Open repositories: repository roots, debounced refreshes, skills in panes ---

    static constexpr std::chrono::milliseconds repositoryRefreshDebounce{1000};

    // The repositories the open panes use: the roots of every terminal session's host working
    // directory and every git review model's repository, sorted, each once.
    std::vector<std::string> workspaceRepoRoots() const;
    // Each runs its work once, 1 s after the last request of a burst, over the repositories and
    // settings as they are then. The MCP request does nothing while no connector is connected and
    // no repository holds servers this application wrote.
    void refreshSlashCommandsSoon();
    void refreshSkillsSoon();
    void syncMCPConnectionsSoon();
    // The mention that makes the skill readable by an agent in `workingDirectory`, installing it
    // into that repository when it has to; announces the install. None, with an error toast, when
    // the install failed.
    std::optional<std::string> skillMention(const Skill& skill, const std::string& workingDirectory);
    // Tells the user what installing the skill into `destination` ("repository", "personal
    // library") did; a new or updated copy requests a skill refresh.
    void announceSkillInstall(const std::optional<SkillInstaller::Outcome>& outcome, const Skill& skill,
                              const std::string& destination);
    // Pastes the skill's mention and a space into the pane's program, not submitted.
    void attachSkill(const Skill& skill, const Uuid& pane);
    // The created SKILL.md's path, after rescanning the skills at once; none, with a toast saying
    // why, when the store refused it.
    std::optional<std::string> createPersonalSkill(const std::string& name, const std::string& markdown);
    // The stores the refreshes feed; the MCP connectors exist once start-up opened them.
    SkillStore& skills() const { return *m_skills; }
    SlashCommandStore& slashCommands() const { return *m_slashCommands; }
    MCPConnectionsModel* mcpConnections() const { return m_mcpConnections.get(); }
    void setMCPConnections(std::unique_ptr<MCPConnectionsModel> connections);

    // --- Termination: the saves the model has waiting ---
    // Writes at once a pending layout save and every pending pane scrollback save, and returns
    // once they are on disk. Run by the application's termination flush; harmless when nothing
    // waits.
    void flushPendingSaves();

    // --- Agent crew ---
    // The one crew model: created with the model over crew.json, started once the layout is
    // restored, told of agent launches and exits, closing panes and the crew setting.
    CrewModel& crew() const { return *m_crew; }
    // Whether a new agent pane of the workspace may join the crew.
    bool isCrewEligible(const WorkspaceTab& workspace) const;
    // A terminal pane for a crew worker near the orchestrator `near`: split beside the largest pane
    // of its pane tab while that holds at most 5 panes, else alone in a new pane tab appended to
    // the workspace. Registered with the crew's prelaunch step before it enters the layout; the
    // focus and the shown pane tab stay. None when no pane tab of the workspace holds near's pane.
    std::optional<Uuid> openCrewWorkerPane(WorkspaceTab& workspace, const CrewMember& near,
                                           const std::string& launchCommand,
                                           const std::optional<std::string>& sourceDirectory,
                                           const CrewLaunchOptions& options);
    static constexpr int crewSplitPaneLimit = 5;

    // --- Memory: session capture, context nudges and distillation ---
    MemoryModel& memory() const { return *m_memory; }
    // Gives the memory model this model as its host and starts capture; the start-up runs it.
    void startMemory();

    // --- Checkpoints at agent turns and rewinds ---
    CheckpointEngine& checkpoints() const { return *m_checkpoints; }
    // Refuses while the repository is being rewound or one of its agents works; the outcome
    // comes as a toast.
    void restoreCheckpoint(const AgentCheckpoint& checkpoint, const std::string& repoKey);
    // Shows rewritten files in the git models and the clean open documents under `toplevel`.
    void refreshAfterWorkingTreeRewrite(const std::string& toplevel);
    // Tells the engine the pane's current directory.
    void noteCheckpointPane(const Uuid& pane);

signals:
    // Before any published field changes; the old value is still visible.
    void willChange();
    void tabsChanged();
    void activeTabIndexChanged();
    void groupsChanged();
    void settingsChanged();
    void themeChanged();
    void toastsChanged();
    void activeAppPageChanged();
    void settingsCategoryChanged();
    void commandPaletteOpenChanged();
    void historySearchOpenChanged();
    void historyPopoverPaneIDChanged();
    void terminalFindPaneIDChanged();
    void terminalFindFocusTokenChanged();
    void newTabMenuOpenChanged();
    void paneAgentMenuPaneIDChanged();
    void assistantBarOpenChanged();
    void activeModalChanged();
    void pendingPaneCloseChanged();
    void pendingLinkOpenChanged();
    void gitSidebarChanged();
    void activeSidebarToolChanged();
    void pendingInputInjectionChanged();
    void agentStateGenerationChanged();
    void paneTitleGenerationChanged();
    // Terminal panes.
    void paneArrivalsChanged();
    // Prompt delivery.
    void assignmentBeamsChanged();
    // Saved presets.
    void savedPresetsChanged();
    // Tool sidebar.
    void simulatorAvailableInActiveWorkspaceChanged();
    void historyPopoverKindChanged();

private:
    void observeTab(WorkspaceTab& workspace);
    void flushPendingLayoutSave();
    std::string terminalPaneTitle(const Uuid& pane) const;
    // Prompt targets: the title of a leaf already found, without looking it up again.
    std::optional<std::string> leafDisplayTitle(const PaneLeaf& leaf) const;
    PaneSnapshot paneSnapshot(const PaneLeaf& leaf) const;
    void scheduleToastExpiry(const Uuid& id, bool persistent, bool hasAction);
    void dropToasts(const std::function<bool(const Toast&)>& matches);

    // Opening, grouping, closing and rearranging.
    // Appends a workspace built around a newly registered terminal pane and files it.
    void openTerminalWorkspace(const std::shared_ptr<WorkspaceTab>& workspace, const Uuid& pane,
                               const std::optional<std::string>& folder, bool show);
    void releasePane(const Uuid& pane);
    // Drops a pending close whose pane or pane tab no longer exists.
    void invalidateStalePaneClose();
    std::vector<std::string> activeAgentNames(const std::vector<Uuid>& panes) const;
    // The workspace in tabs() with that id; null when it is gone.
    std::shared_ptr<WorkspaceTab> workspaceWithID(const Uuid& id) const;
    // Where the pane tab stands in the workspace's strip; none when it has no such pane tab.
    static std::optional<std::size_t> paneTabPosition(const WorkspaceTab& workspace, const Uuid& paneTab);
    void pruneEmptyGroups();
    std::string nextGroupName() const;
    // The group's index in groups(); none when no group has the id.
    std::optional<std::size_t> groupIndex(const Uuid& group) const;
    void editGroup(const Uuid& group, const std::function<void(WorkspaceGroup&)>& edit);
    // Sets entry `tab`'s group, gathers each group's members and applies the order.
    void regroup(const Uuid& tab, const std::optional<Uuid>& group);
    void editPaneTab(WorkspaceTab& workspace, std::size_t paneTab,
                     const std::function<void(WorkspaceTab::PaneTab&)>& edit);
    // Replaces the tree of the pane's pane tab with what `arrange` gives (none: no change),
    // focusing the pane and ending a maximised view; saves.
    void rearrangePane(const Uuid& pane, const std::function<std::optional<PaneNode>(const PaneNode&)>& arrange);

    std::shared_ptr<Scheduler> m_scheduler;
    std::unique_ptr<SettingsStore> m_settingsStore;

    std::vector<std::shared_ptr<WorkspaceTab>> m_tabs;
    int m_activeTabIndex = 0;
    std::vector<WorkspaceGroup> m_groups;
    AppSettings m_settings;
    Theme m_theme;

    PaneModelMap<TerminalSession> m_terminalSessions;
    PaneModelMap<CLIAgentSessionTracker> m_agentTrackers;
    PaneModelMap<GitReviewModel> m_gitReviewModels;

    std::vector<Toast> m_toasts;
    // The removal of each notice's latest non-persistent showing.
    std::unordered_map<Uuid, std::unique_ptr<ScheduledTask>> m_toastExpiry;

    bool m_isCommandPaletteOpen = false;
    bool m_isHistorySearchOpen = false;
    std::optional<Uuid> m_historyPopoverPaneID;
    std::optional<Uuid> m_terminalFindPaneID;
    std::int64_t m_terminalFindFocusToken = 0;
    bool m_isNewTabMenuOpen = false;
    std::optional<Uuid> m_paneAgentMenuPaneID;
    QSizeF m_paneAgentMenuGridSize;
    bool m_isAssistantBarOpen = false;
    std::optional<AppModal> m_activeModal;
    std::optional<Uuid> m_presetWizardTargetGroupID;
    std::optional<PaneCloseRequest> m_pendingPaneClose;
    std::optional<TerminalLinkRequest> m_pendingLinkOpen;
    TerminalLinkTarget m_lastLinkOpenTarget = TerminalLinkTarget::kelvraBrowser;
    std::unique_ptr<GitReviewModel> m_gitSidebar;
    std::optional<SidebarTool> m_activeSidebarTool;
    std::optional<AppPage> m_activeAppPage;
    std::optional<SettingsCategory> m_settingsCategory;
    SettingsCategory m_lastSettingsCategory = SettingsCategory::appearance;
    std::optional<std::pair<Uuid, std::string>> m_pendingInputInjection;

    std::int64_t m_agentStateGeneration = 0;
    std::int64_t m_paneTitleGeneration = 0;

    std::function<bool()> m_optionKeyHeld;
    std::function<void(const std::string&)> m_removeContainer;

    // --- App lock, account gate, launch modals, update checks ---
    void onAppLocked();
    void onAppUnlocked();
    void onAccountGateChanged();
    QCoro::Task<void> runReleaseCheck();
    ToastAction releaseNoticeAction(const ReleaseCheckNotice& notice);
    ToastAction restartAction();

    std::unique_ptr<AppLockController> m_appLock = std::make_unique<AppLockController>(
        AppLockStore(AppLockStore::defaultFile(), AppLockStore::defaultIterations), true);
    std::unique_ptr<KelvraAccountController> m_account = std::make_unique<DisabledAccountController>();
    std::unique_ptr<UpdateMonitor> m_updateMonitor =
        std::make_unique<UpdateMonitor>(ApplicationBundle::main().bundlePath(), m_scheduler);
    std::unique_ptr<ReleaseUpdater> m_releaseUpdater =
        std::make_unique<ReleaseUpdater>(ReleaseUpdater::Configuration{}, ApplicationBundle::main());
    bool m_launchWasFreshInstall = false;
    // The gate value last acted on; none until the subscription is made.
    std::optional<bool> m_accountGateShown;
    RunningVersion m_runningVersion;
    ReleaseNotes m_releaseNotes;
    // --- Terminal panes ---
    // A full-screen program (an agent's editor, an editor, a pager) holds the pane, rather than
    // its shell prompt.
    static bool programHoldsPane(TerminalSession& session);
    void dropTerminalSession(const Uuid& pane);
    void setTerminalHooks(const Uuid& pane, TerminalSession& session, CLIAgentSessionTracker& tracker,
                          bool nativeTerminal);
    void scheduleQuietStateBump();
    void reconcileNativeAgentSessions();
    void markActiveTabCompletionsSeen();
    bool isApplicationActive() const;
    // The pane is a leaf of the shown pane tab of the active workspace.
    bool isPaneInActivePaneTab(const Uuid& pane) const;
    void persistBlocksSoon(const Uuid& pane);
    void flushPendingScrollbackSaves();
    PaneAccountSpawn accountSpawn(const AccountPins& accountPins, bool nativeTerminal) const;
    Date now() const { return m_clock(); }
    // A writer over the scrollback store; `save` stands in for the store's save when given.
    std::unique_ptr<ScrollbackWriter> makeScrollbackWriter(ScrollbackWriter::Save save = {}) const;

    Clock m_clock = [] { return std::chrono::system_clock::now(); };
    std::function<bool()> m_applicationActive;
    std::unique_ptr<AgentAccountsModel> m_agentAccounts = std::make_unique<AgentAccountsModel>(
        AgentAccountStore::standard(), DataPaths::configDirectory() / "agent-accounts", DataPaths::homeDirectory(),
        AgentAccountProber::live());
    std::unique_ptr<CommandHistory> m_history =
        std::make_unique<CommandHistory>(DataPaths::configDirectory() / "history.json", [this] { return now(); });
    std::unique_ptr<PaneCommandLog> m_paneCommandLog = std::make_unique<PaneCommandLog>(
        DataPaths::configDirectory() / "pane_command_log.json", PaneCommandLog::defaultMaxFileBytes, m_scheduler,
        [this] { return now(); });
    BlockScrollbackStore m_blockStore{DataPaths::sessionsDirectory()};
    std::unique_ptr<ScrollbackWriter> m_scrollbackWriter = makeScrollbackWriter();
    std::unordered_map<Uuid, std::unique_ptr<ScheduledTask>> m_blockPersistWork;
    std::unordered_map<Uuid, PaneAccountSpawn> m_paneAccountSpawns;
    std::unordered_map<Uuid, PaneAgentAccount> m_paneAgentAccounts;
    std::unordered_map<Uuid, PaneArrival> m_paneArrivals;
    std::unordered_map<Uuid, std::unique_ptr<ScheduledTask>> m_arrivalExpiry;
    ScheduledTask m_agentStateBump{m_scheduler};
    ScheduledTask m_quietBumpWork{m_scheduler};

    // --- Prompt delivery and agent attention ---
    void pasteIntoProgram(const std::string& text, const Uuid& pane, TerminalSession& session, bool expandIfCollapsed);
    // Announces the pane's waiting agent unless the user is looking at it.
    void agentBecameBlocked(const Uuid& pane, const CLIAgentSessionTracker* tracker);
    // The login the pane's newly launched agent uses, for its header.
    void recordAgentAccount(const Uuid& pane, const CLIAgent& agent, const std::optional<std::string>& command);
    // The workspace's terminal panes that have a session, in tree order.
    std::vector<PromptTargetChoice> promptTargetChoices(const WorkspaceTab& workspace) const;
    // The target lists as of the last change to anything they show: the workspaces, their trees,
    // titles and focus, the panes' sessions and trackers, their titles and agents. Pickers read
    // them on every showing, over every pane open.
    struct PromptTargetLists {
        // The pane maps as read; another revision means panes came or went.
        std::uint64_t sessions = 0, trackers = 0, browsers = 0, fileViewers = 0, gitReviews = 0;
        std::vector<PromptTarget> targets;
        std::vector<PromptTargetGroup> groups; // none marked active: that is read on each call
        std::vector<std::size_t> groupWorkspaces; // each group's index in tabs()
    };
    const PromptTargetLists& promptTargetLists() const;
    bool promptTargetListsAreCurrent() const;
    // Sends the changes of what the lists were built from to forgetPromptTargetLists().
    void observeForPromptTargets(const WorkspaceTab& workspace) const;
    void forgetPromptTargetLists() { m_promptTargetLists.reset(); }

    mutable std::optional<PromptTargetLists> m_promptTargetLists;
    // The objects whose changes already reach forgetPromptTargetLists(); each leaves when destroyed.
    mutable std::unordered_set<const QObject*> m_promptTargetSenders;
    std::vector<AssignmentBeam> m_assignmentBeams;
    std::unordered_map<Uuid, std::unique_ptr<ScheduledTask>> m_beamExpiry;
    std::unique_ptr<AgentNotificationCenter> m_notificationCenter;

    // --- Preset launch, saved presets, browser panes and terminal links ---
    // Opens one link: the system's handler, or a new pane tab of one browser pane in the source
    // pane's workspace (else the active one, else the system's handler).
    void openLink(const QUrl& url, TerminalLinkTarget target, const Uuid& fromPane);
    void publishSavedPresets(std::vector<SavedPreset> presets);

    PresetStore m_presetStore = PresetStore::standard();
    std::vector<SavedPreset> m_savedPresets;
    CrewLaunchPlanner m_crewLaunchPlanner;
    PaneModelMap<BrowserPaneModel> m_browserModels;

    // --- Start-up: construction order and hand-overs ---
    friend class StartupHandOvers;
    struct StartupStep final {
        const char* name;
        void (AppModel::*run)(StartupRun&);
    };
    static const std::vector<StartupStep>& startupSteps();
    void createLocalStores(StartupRun& run);
    void createUpdaters(StartupRun& run);
    void applyStagedRestore(StartupRun& run);
    void loadLocalEnvironment(StartupRun& run);
    void noteFreshInstall(StartupRun& run);
    void loadSettings(StartupRun& run);
    void takeAssistantBarState(StartupRun& run);
    void takeTheme(StartupRun& run);
    void loadSavedPresets(StartupRun& run);
    void createLockAndAccount(StartupRun& run);
    void createFeatureModels(StartupRun& run);
    void wireAgentAccounts(StartupRun& run);
    void scheduleAccountReprovision(StartupRun& run);
    void wireAppLock(StartupRun& run);
    void deferLockSetupOnFreshInstall(StartupRun& run);
    void activateAccount(StartupRun& run);
    void subscribeToAccount(StartupRun& run);
    void decideLayoutRestore(StartupRun& run);
    void announceStagedRestore(StartupRun& run);
    void restoreLayoutOrOpenWizard(StartupRun& run);
    void installNotificationDelegate(StartupRun& run);
    void subscribeToActivation(StartupRun& run);
    void startReleaseUpdater(StartupRun& run);
    void pruneScrollback(StartupRun& run);
    void reopenRememberedSidebarTool(const AppSettings& loaded);
    void agentAccountsStateChanged();
    QCoro::Task<void> reprovisionAgentAccounts();
    void flushLayoutOnQuit();

    // The accounts state last announced; repeats announce nothing.
    AgentAccountsState m_announcedAgentAccounts;
    ScheduledTask m_accountReprovision{m_scheduler};

    // --- Open repositories: repository roots, debounced refreshes, skills in panes ---
    std::unique_ptr<SkillStore> m_skills =
        std::make_unique<SkillStore>(DataPaths::configDirectory() / "skill_installs.json");
    std::unique_ptr<SlashCommandStore> m_slashCommands =
        std::make_unique<SlashCommandStore>(DataPaths::configDirectory() / "slash_command_exports.json");
    std::unique_ptr<MCPConnectionsModel> m_mcpConnections;
    // The answers of workspaceRepoRoots(), kept between calls while nothing on disk changes them.
    mutable RepositoryRoots m_repoRoots{RepositoryRoots::Memory::watched};
    // Members, so that nothing waiting runs once the model is gone.
    ScheduledTask m_slashCommandRefreshWork{m_scheduler};
    ScheduledTask m_skillRefreshWork{m_scheduler};
    ScheduledTask m_mcpSyncWork{m_scheduler};

    // --- Agent crew ---
    std::shared_ptr<CrewHost> makeCrewHost();
    // Opens the socket and provisions the crew tool only for the application's own model.
    std::unique_ptr<CrewModel> makeCrew(bool hostsServices);
    // --- The copilot's hands on the layout ---
    // The pane cannot take a typed launch command: an agent, a program or a command holds it.
    bool assistantPaneBusy(const Uuid& pane) const;
    // The folder the copilot works in for the workspace.
    std::string assistantDirectory(const WorkspaceTab& workspace) const;
    // The workspace the query names, else the text that says why there is none.
    std::pair<std::shared_ptr<WorkspaceTab>, std::optional<std::string>>
    assistantWorkspaceTab(const std::optional<std::string>& query) const;
    // The crew's step before a new agent pane's shell starts; none for a plain shell.
    TerminalPrelaunch planCrewLaunch(const Uuid& pane, const std::optional<std::string>& command,
                                     const WorkspaceTab& workspace, const std::optional<std::string>& sourceDirectory,
                                     CrewLaunchOptions options = {});
    void startCrew(StartupRun& run);

    std::shared_ptr<CrewHost> m_crewHost = makeCrewHost();
    std::unique_ptr<CrewModel> m_crew = makeCrew(false);

    // --- Memory: session capture, context nudges and distillation ---
    std::shared_ptr<MemoryHost> m_memoryHost;
    std::unique_ptr<MemoryModel> m_memory = std::make_unique<MemoryModel>(m_scheduler);

    // --- Tool sidebar, pane openers and focused-pane commands ---
    void syncGitSidebarToActiveTab();
    void bindGitSidebar(const std::string& folder, std::optional<SidebarTool> toolAtCall, bool interactive);
    void repointGitSidebar(const std::string& folder);
    void probeForIOSApp(const std::string& directory, std::weak_ptr<WorkspaceTab> workspace);
    // The probe's answer as the published flag: only where the Simulator can be launched.
    void publishSimulatorAvailability(bool found);
    void openSinglePaneTab(PaneKind kind, const char* workspaceTitle);
    // A new pane tab of the one leaf, appended to the workspace and shown, leaving any page.
    void appendPaneTab(WorkspaceTab& workspace, const PaneLeaf& leaf);
    // The focused pane of the active workspace; none without one.
    std::optional<Uuid> focusedPaneOfActiveTab() const;
    // The host folder of the workspace's focused terminal, else of its first terminal, else its
    // origin folder.
    std::optional<std::string> workspaceHostDirectory(const WorkspaceTab& workspace) const;

    PaneModelMap<FileViewerModel> m_fileViewerModels;
    bool m_simulatorAvailableInActiveWorkspace = false;
    std::map<std::string, bool> m_iosAppRepoCache;
    std::set<std::string> m_iosDetectionInFlight;
    bool m_simulatorLaunchAvailable = SimulatorLauncher::isAvailable();
    static constexpr std::chrono::milliseconds workingDirectorySettleDelay{250};
    PaneCommandLog::Kind m_historyPopoverKind = PaneCommandLog::Kind::command;

    // --- Start-up: restoring the layout ---
    void restorePane(const PaneLeaf& leaf, const PaneSnapshot& record, const std::optional<IsolationSpec>& isolation);
    void restoreGroups(const std::vector<WorkspaceGroup>& groups);
    void backFillOrigins();

    bool m_layoutSetAside = false;

    ScheduledTask m_persistWork;
    OrderedFileWriter m_layoutWriter; // last: drains before the rest goes
};

} // namespace kelvra
