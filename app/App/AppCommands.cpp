#include "App/AppCommands.h"

#include "AppModel/AppModel.h"

namespace kelvra {

namespace {

template <class... A, class F> void call(const F& operation, A... args) {
    if (operation)
        operation(args...);
}

// The launch values a new terminal takes from the session it follows.
struct LaunchValues {
    std::optional<std::string> workingDirectory;
    bool nativeTerminal = false;
    std::optional<IsolationSpec> isolation;
};

// The page a View item shows.
std::optional<AppPage> pageOf(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::dashboard:
        return AppPage::dashboard;
    case ShortcutAction::claudeChat:
        return AppPage::claudeChat;
    case ShortcutAction::routines:
        return AppPage::routines;
    case ShortcutAction::missionControl:
        return AppPage::missionControl;
    case ShortcutAction::plugins:
        return AppPage::plugins;
    case ShortcutAction::skills:
        return AppPage::skills;
    default:
        return std::nullopt;
    }
}

LaunchValues launchValues(const TerminalSession& session) {
    // An isolated terminal's own directory is inside its container; the host side's is the one
    // a new shell can start in.
    return {session.isolation() ? session.hostWorkingDirectory() : session.workingDirectory(),
            session.isNativeTerminal(), session.isolation()};
}

} // namespace

AppCommands::AppCommands(AppModel& app) : m_app(app) {
    m_operations.saveFocusedFileDocument = [&app] { app.saveFocusedFileDocument(); };
    m_operations.clearFocusedTerminalBlocks = [&app] { app.clearFocusedTerminalBlocks(); };
    m_operations.openCommandHistory = [&app] { app.openCommandHistory(); };
    m_operations.selectSidebarTool = [&app](SidebarTool tool) { app.selectSidebarTool(tool); };
    m_operations.openBrowserTab = [&app] { app.openBrowserTab(); };
    m_operations.openSwarmTab = [&app] { app.openSwarmTab(); };
    m_operations.openRaceTab = [&app] { app.openRaceTab(); };
    m_operations.performFindCommand = [&app] { app.performFindCommand(); };
    m_operations.editorPerformTextFinderAction = [&app](TextFinderAction action) {
        app.editorPerformTextFinderAction(action);
    };
    m_operations.openPromptImprover = [&app] { app.openPromptImprover(); };
}

bool AppCommands::isBlocked() const {
    return m_app.appLock().isBlocking() || m_app.isAccountGateBlocking();
}

bool AppCommands::leaveSettings() {
    if (!m_app.settingsCategory())
        return false;
    m_app.setSettingsCategory(std::nullopt);
    return true;
}

void AppCommands::selectSidebarTool(SidebarTool tool) { call(m_operations.selectSidebarTool, tool); }

void AppCommands::checkForUpdates() {
    if (!isBlocked())
        m_app.checkForUpdates();
}

void AppCommands::showWhatsNew() {
    if (isBlocked())
        return;
    m_app.markWhatsNewSeen();
    m_app.setActiveModal(AppModal::WhatsNew{});
}

void AppCommands::openSettings() {
    if (!isBlocked())
        m_app.openSettings(std::nullopt);
}

void AppCommands::hideApplication() {
    call(m_operations.hideApplication);
}

void AppCommands::quitApplication() {
    call(m_operations.quitApplication);
}

void AppCommands::activateNumberedTab(int number) {
    if (isBlocked())
        return;
    leaveSettings();
    m_app.activatePaneTabByNumber(number);
}

void AppCommands::run(ShortcutAction action) {
    using A = ShortcutAction;
    // The one item that acts while the window is blocked.
    if (action == A::lockKelvra) {
        m_app.appLock().lock();
        return;
    }
    if (isBlocked())
        return;
    // Opening a page closes the settings page itself.
    if (const auto page = pageOf(action)) {
        m_app.openAppPage(*page);
        return;
    }
    switch (action) {
    // Items that do not leave the settings page (or leave it their own way).
    case A::closePane:
    case A::closeTab: {
        if (leaveSettings())
            return;
        const auto workspace = m_app.activeTab();
        if (!workspace)
            return;
        if (action == A::closePane) {
            m_app.requestClosePane(workspace->focusedPaneID());
        } else if (const auto paneTab = workspace->activePaneTab()) {
            m_app.requestClosePaneTab(paneTab->id, *workspace);
        }
        return;
    }
    case A::saveFile:
        call(m_operations.saveFocusedFileDocument);
        return;
    case A::openConnections:
        m_app.openSettings(SettingsCategory::connections);
        return;
    case A::newClaudeChat:
        m_app.openAppPage(AppPage::claudeChat);
        call(m_operations.newClaudeChat);
        return;
    case A::findInPane:
        if (m_settingsSearchAction)
            m_settingsSearchAction();
        else
            call(m_operations.performFindCommand);
        return;
    case A::themeChooser:
        m_app.setActiveModal(AppModal::ThemeChooser{});
        return;
    default:
        break;
    }

    leaveSettings();
    switch (action) {
    case A::newTab:
        newTerminalPaneTab();
        break;
    case A::newWorkspace:
    case A::openPresetWizard:
        m_app.setActiveModal(AppModal::PresetWizard{});
        break;
    case A::newPlainTerminal:
        m_app.addTab(std::nullopt, true, true);
        break;
    case A::newBrowserTab:
        newBrowserPaneTab();
        break;
    case A::nextTab:
        m_app.activatePaneTabByDelta(1);
        break;
    case A::previousTab:
        m_app.activatePaneTabByDelta(-1);
        break;
    case A::nextWorkspace:
    case A::previousWorkspace: {
        const int count = int(m_app.tabs().size());
        if (count == 0)
            break;
        const int step = action == A::nextWorkspace ? 1 : count - 1;
        m_app.activateTab((m_app.activeTabIndex() + step) % count);
        break;
    }
    case A::splitRight:
        splitFocusedPane(SplitDirection::right);
        break;
    case A::splitDown:
        splitFocusedPane(SplitDirection::down);
        break;
    case A::toggleMaximizePane:
        if (const auto workspace = m_app.activeTab())
            m_app.toggleMaximizePane(workspace->focusedPaneID());
        break;
    case A::clearTerminal:
        call(m_operations.clearFocusedTerminalBlocks);
        break;
    case A::commandHistory:
        if (m_app.isHistorySearchOpen())
            m_app.setHistorySearchOpen(false);
        else
            call(m_operations.openCommandHistory);
        break;
    case A::toggleFileTree:
        toggleFileTree();
        break;
    case A::toggleGitReview:
        selectSidebarTool(SidebarTool::git);
        break;
    case A::openBrowserTab:
        call(m_operations.openBrowserTab);
        break;
    case A::openSwarm:
        call(m_operations.openSwarmTab);
        break;
    case A::startRace:
        call(m_operations.openRaceTab);
        break;
    case A::findAndReplace:
        call(m_operations.editorPerformTextFinderAction, TextFinderAction::showReplaceInterface);
        break;
    case A::searchInProject:
        call(m_operations.openProjectSearch);
        break;
    case A::findNext:
        call(m_operations.editorPerformTextFinderAction, TextFinderAction::nextMatch);
        break;
    case A::commandSearch:
        m_app.setCommandPaletteOpen(!m_app.isCommandPaletteOpen());
        break;
    case A::improvePrompt:
        call(m_operations.openPromptImprover);
        break;
    case A::askAIInTerminal:
        call(m_operations.toggleTerminalAIChat);
        break;
    default:
        break;
    }
}

void AppCommands::newTerminalPaneTab() {
    const auto workspace = m_app.activeTab();
    if (!workspace) {
        m_app.setActiveModal(AppModal::PresetWizard{});
        return;
    }
    const auto& sessions = m_app.terminalSessions();
    const TerminalSession* source = sessions.find(workspace->focusedPaneID());
    if (!source)
        for (const Uuid& pane : workspace->allLeafIDs())
            if ((source = sessions.find(pane)))
                break;
    const LaunchValues values =
        source ? launchValues(*source) : LaunchValues{workspace->originDirectory(), false, std::nullopt};
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
    m_app.registerTerminal(leaf.id, values.workingDirectory, std::nullopt, values.nativeTerminal,
                           values.isolation, {});
    std::vector<WorkspaceTab::PaneTab> paneTabs = workspace->paneTabs();
    paneTabs.push_back({Uuid::random(), std::nullopt, PaneNode(leaf), leaf.id, std::nullopt});
    workspace->setPaneTabs(std::move(paneTabs));
    m_app.leaveAppPage();
    workspace->setActivePaneTabIndex(int(workspace->paneTabs().size()) - 1);
    m_app.persistSessionSoon();
}

void AppCommands::newBrowserPaneTab() {
    const auto workspace = m_app.activeTab();
    if (!workspace) {
        call(m_operations.openBrowserTab);
        return;
    }
    const PaneLeaf leaf{Uuid::random(), PaneKind::browser, std::nullopt};
    m_app.registerBrowser(leaf.id, std::nullopt);
    std::vector<WorkspaceTab::PaneTab> paneTabs = workspace->paneTabs();
    paneTabs.push_back({Uuid::random(), std::nullopt, PaneNode(leaf), leaf.id, std::nullopt});
    workspace->setPaneTabs(std::move(paneTabs));
    m_app.leaveAppPage();
    workspace->setActivePaneTabIndex(int(workspace->paneTabs().size()) - 1);
    m_app.persistSessionSoon();
}

void AppCommands::splitFocusedPane(SplitDirection side) {
    const auto workspace = m_app.activeTab();
    if (!workspace)
        return;
    const Uuid focused = workspace->focusedPaneID();
    const auto location = m_app.locatePane(focused);
    if (!location)
        return;
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
    // Only the focused pane's own terminal counts: no search through the others, no origin.
    const TerminalSession* source = m_app.terminalSessions().find(focused);
    const LaunchValues values = source ? launchValues(*source) : LaunchValues{};
    m_app.registerTerminal(leaf.id, values.workingDirectory, std::nullopt, values.nativeTerminal,
                           values.isolation, {});
    const std::shared_ptr<WorkspaceTab> located = m_app.tabs()[std::size_t(location->first)];
    std::vector<WorkspaceTab::PaneTab> paneTabs = located->paneTabs();
    WorkspaceTab::PaneTab& paneTab = paneTabs[std::size_t(location->second)];
    paneTab.paneTree = paneTab.paneTree.splitting(focused, side, leaf);
    paneTab.focusedPaneID = leaf.id;
    paneTab.maximizedPaneID.reset();
    located->setPaneTabs(std::move(paneTabs));
    m_app.persistSessionSoon();
}

void AppCommands::toggleFileTree() {
    // Turns the tool strip on (never off), then selects Files or leaves it when it is active.
    AppSettings settings = m_app.settings();
    settings.showToolSidebar = true;
    m_app.setSettings(std::move(settings));
    selectSidebarTool(SidebarTool::files);
}

QString AppCommands::findItemTitle() const {
    return m_settingsSearchAction ? QStringLiteral("Search Settings") : QStringLiteral("Find in Pane");
}

std::optional<QKeySequence> AppCommands::findItemShortcut() const {
    if (m_settingsSearchAction)
        return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_F));
    return m_app.menuShortcut(ShortcutAction::findInPane);
}

std::optional<QKeySequence> AppCommands::assistantBarShortcut(const AssistantShortcut& shortcut) {
    std::optional<int> key;
    if (shortcut.key == " ")
        key = Qt::Key_Space;
    else if (KeyChord::isSingleCharacter(shortcut.key))
        key = KeyChord{shortcut.key, 0}.qtKey();
    if (!key)
        return std::nullopt;
    const std::uint64_t known =
        ModifierFlag::command | ModifierFlag::option | ModifierFlag::control | ModifierFlag::shift;
    return QKeySequence(QKeyCombination(ModifierFlag::toQt(shortcut.modifiers & known), Qt::Key(*key)));
}

} // namespace kelvra
