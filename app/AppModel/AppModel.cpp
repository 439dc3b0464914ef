#include "AppModel/AppModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "AppModel/Publish.h"
#include "Settings/SettingsStore.h"
#include "core/ProcessEnvironment.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

bool languageModelSettingsDiffer(const AppSettings& a, const AppSettings& b) {
    return a.openAIAPIKey != b.openAIAPIKey || a.openAIPromptModel != b.openAIPromptModel ||
           a.openAIBaseURL != b.openAIBaseURL || a.aiBackend != b.aiBackend || a.localAIModel != b.localAIModel;
}

// The three values the language-model variables mirror, as one set of settings gives them.
struct LanguageModelValues {
    std::string apiKey;
    std::string model;
    std::string baseURL;

    static LanguageModelValues of(const AppSettings& settings) {
        const bool local = settings.aiBackend == AIBackend::local;
        return {settings.openAIAPIKey, local ? settings.localAIModel : settings.openAIPromptModel,
                local ? settings.openAIBaseURL : std::string()};
    }
};

void mirrorVariable(const ProcessEnvironment& before, const std::string& name, const std::string& value,
                    const std::optional<std::string>& previous) {
    const std::string_view trimmed = TextTrim::spacesAndTabs(value);
    if (!trimmed.empty()) {
        ::setenv(name.c_str(), std::string(trimmed).c_str(), 1);
        return;
    }
    if (!previous)
        return;
    const std::string_view previousTrimmed = TextTrim::spacesAndTabs(*previous);
    if (previousTrimmed.empty())
        return;
    const auto& variables = before.variables();
    const auto current = variables.find(name);
    if (current != variables.end() && current->second == previousTrimmed)
        ::unsetenv(name.c_str());
}

} // namespace

AppModel::AppModel(AppSettings settings, std::unique_ptr<SettingsStore> settingsStore,
                   std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent),
      m_scheduler(std::move(scheduler)),
      m_settingsStore(std::move(settingsStore)),
      m_settings(std::move(settings)),
      m_theme(Theme::named(m_settings.themeName)),
      m_persistWork(m_scheduler) {
    flushLayoutOnQuit();
    for (const auto changed : {&AppModel::tabsChanged, &AppModel::paneTitleGenerationChanged})
        connect(this, changed, this, &AppModel::forgetPromptTargetLists);
}

void AppModel::flushLayoutOnQuit() {
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppModel::flushPendingLayoutSave);
}

AppModel::~AppModel() = default;

void AppModel::setTabs(std::vector<std::shared_ptr<WorkspaceTab>> tabs) {
    publish(*this, m_tabs, std::move(tabs), &AppModel::tabsChanged);
}

void AppModel::addWorkspace(std::shared_ptr<WorkspaceTab> workspace) {
    WorkspaceTab& added = *workspace;
    auto tabs = m_tabs;
    tabs.push_back(std::move(workspace));
    setTabs(std::move(tabs));
    observeTab(added);
    persistSessionSoon();
}

void AppModel::setActiveTabIndex(int index) {
    const bool moved = index != m_activeTabIndex;
    publish(*this, m_activeTabIndex, index, &AppModel::activeTabIndexChanged);
    // The tools follow only a move; the search tool's re-pointing joins with that tool, after the
    // completions.
    if (moved)
        syncGitSidebarToActiveTab();
    markActiveTabCompletionsSeen();
    if (moved)
        refreshSimulatorAvailability();
}

std::shared_ptr<WorkspaceTab> AppModel::activeTab() const {
    if (m_activeTabIndex < 0 || m_activeTabIndex >= int(m_tabs.size()))
        return nullptr;
    return m_tabs[std::size_t(m_activeTabIndex)];
}

void AppModel::setGroups(std::vector<WorkspaceGroup> groups) {
    publish(*this, m_groups, std::move(groups), &AppModel::groupsChanged);
}

const WorkspaceGroup* AppModel::group(const Uuid& id) const {
    for (const WorkspaceGroup& candidate : m_groups) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

std::optional<AppModel::PaneLocation> AppModel::locatePane(const Uuid& pane) const {
    for (std::size_t index = 0; index < m_tabs.size(); ++index) {
        if (const auto paneTab = m_tabs[index]->paneTabIndex(pane))
            return PaneLocation{int(index), *paneTab};
    }
    return std::nullopt;
}

std::shared_ptr<WorkspaceTab> AppModel::workspaceTab(const Uuid& pane) const {
    const auto location = locatePane(pane);
    return location ? m_tabs[std::size_t(location->first)] : nullptr;
}

void AppModel::activateTab(int index) {
    if (index < 0 || index >= int(m_tabs.size()))
        return;
    leaveAppPage();
    setActiveTabIndex(index);
    const auto& groupID = m_tabs[std::size_t(index)]->groupID();
    if (!groupID)
        return;
    const auto collapsed = std::find_if(m_groups.begin(), m_groups.end(), [&](const WorkspaceGroup& candidate) {
        return candidate.id == *groupID;
    });
    if (collapsed != m_groups.end() && collapsed->isCollapsed) {
        auto groups = m_groups;
        groups[std::size_t(collapsed - m_groups.begin())].isCollapsed = false;
        setGroups(std::move(groups));
    }
}

bool AppModel::focusPane(const Uuid& pane) {
    const auto location = locatePane(pane);
    if (!location)
        return false;
    activateTab(location->first);
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    // Focusing the focused pane again (every prompt handed to it does) changes nothing, so it
    // must not announce a change that saves the layout and rebuilds views.
    if (workspace.activePaneTabIndex() != location->second)
        workspace.setActivePaneTabIndex(location->second);
    if (workspace.focusedPaneID() != pane)
        workspace.setFocusedPaneID(pane);
    return true;
}

std::optional<std::string> AppModel::activeTabWorkingDirectory() const {
    const auto workspace = activeTab();
    if (!workspace)
        return std::nullopt;
    if (const TerminalSession* focused = m_terminalSessions.find(workspace->focusedPaneID()))
        return focused->workingDirectory();
    for (const Uuid& pane : workspace->allLeafIDs()) {
        if (const TerminalSession* session = m_terminalSessions.find(pane))
            return session->workingDirectory();
    }
    return std::nullopt;
}

void AppModel::setSettings(AppSettings settings) {
    const AppSettings previous = m_settings;
    publish(*this, m_settings, std::move(settings), &AppModel::settingsChanged);
    QCoro::connect(m_settingsStore->save(m_settings), this, [](bool) {});
    // The usage and memory reactions join with those models.
    if (previous.crewEnabled != m_settings.crewEnabled && m_crew)
        m_crew->applyEnabledState();
    if (languageModelSettingsDiffer(previous, m_settings))
        applyOpenAIEnvironment(m_settings, previous);
    if (previous.importClaudeSlashCommands != m_settings.importClaudeSlashCommands ||
        previous.syncSlashCommandsToAgents != m_settings.syncSlashCommandsToAgents)
        refreshSlashCommandsSoon();
    if (previous.memoryEnabled != m_settings.memoryEnabled ||
        previous.memoryCaptureSeconds != m_settings.memoryCaptureSeconds)
        memory().start();
}

void AppModel::setTheme(const Theme& theme) {
    publish(*this, m_theme, theme, &AppModel::themeChanged);
    AppSettings settings = m_settings;
    settings.themeName = theme.name;
    setSettings(std::move(settings));
}

void AppModel::applyOpenAIEnvironment(const AppSettings& settings, const std::optional<AppSettings>& previous) {
    const ProcessEnvironment before = ProcessEnvironment::current();
    const LanguageModelValues now = LanguageModelValues::of(settings);
    std::optional<LanguageModelValues> then;
    if (previous)
        then = LanguageModelValues::of(*previous);
    const auto previousOf = [&](std::string LanguageModelValues::*field) -> std::optional<std::string> {
        return then ? std::optional<std::string>((*then).*field) : std::nullopt;
    };
    mirrorVariable(before, "OPENAI_API_KEY", now.apiKey, previousOf(&LanguageModelValues::apiKey));
    mirrorVariable(before, "OPENAI_MODEL", now.model, previousOf(&LanguageModelValues::model));
    mirrorVariable(before, "OPENAI_BASE_URL", now.baseURL, previousOf(&LanguageModelValues::baseURL));
}

std::string AppModel::effectiveLaunchDirectory(const std::string& requested,
                                               const PaneModelMap<TerminalSession>& sessions,
                                               const std::vector<Uuid>& panes) {
    std::error_code error;
    if (std::filesystem::is_directory(requested, error))
        return requested;
    for (const Uuid& pane : panes) {
        if (const TerminalSession* session = sessions.find(pane))
            return session->workingDirectory();
    }
    return requested;
}

void AppModel::setCommandPaletteOpen(bool open) {
    publish(*this, m_isCommandPaletteOpen, open, &AppModel::commandPaletteOpenChanged);
}

void AppModel::setHistorySearchOpen(bool open) {
    publish(*this, m_isHistorySearchOpen, open, &AppModel::historySearchOpenChanged);
}

void AppModel::setHistoryPopoverPaneID(std::optional<Uuid> pane) {
    publish(*this, m_historyPopoverPaneID, pane, &AppModel::historyPopoverPaneIDChanged);
}

void AppModel::setTerminalFindPaneID(std::optional<Uuid> pane) {
    publish(*this, m_terminalFindPaneID, pane, &AppModel::terminalFindPaneIDChanged);
}

void AppModel::setTerminalFindFocusToken(std::int64_t token) {
    publish(*this, m_terminalFindFocusToken, token, &AppModel::terminalFindFocusTokenChanged);
}

void AppModel::setNewTabMenuOpen(bool open) {
    publish(*this, m_isNewTabMenuOpen, open, &AppModel::newTabMenuOpenChanged);
    if (open)
        setPaneAgentMenuPaneID(std::nullopt);
}

void AppModel::setPaneAgentMenuPaneID(std::optional<Uuid> pane) {
    publish(*this, m_paneAgentMenuPaneID, pane, &AppModel::paneAgentMenuPaneIDChanged);
    if (pane)
        setNewTabMenuOpen(false);
}

void AppModel::setAssistantBarOpen(bool open) {
    publish(*this, m_isAssistantBarOpen, open, &AppModel::assistantBarOpenChanged);
}

void AppModel::setActiveModal(std::optional<AppModal> modal) {
    publish(*this, m_activeModal, std::move(modal), &AppModel::activeModalChanged);
}

void AppModel::setPendingPaneClose(std::optional<PaneCloseRequest> request) {
    publish(*this, m_pendingPaneClose, std::move(request), &AppModel::pendingPaneCloseChanged);
}

void AppModel::setPendingLinkOpen(std::optional<TerminalLinkRequest> request) {
    publish(*this, m_pendingLinkOpen, std::move(request), &AppModel::pendingLinkOpenChanged);
}

void AppModel::setGitSidebar(std::unique_ptr<GitReviewModel> model) {
    publish(*this, m_gitSidebar, std::move(model), &AppModel::gitSidebarChanged);
}

void AppModel::setActiveSidebarTool(std::optional<SidebarTool> tool) {
    const std::optional<SidebarTool> previous = m_activeSidebarTool;
    publish(*this, m_activeSidebarTool, tool, &AppModel::activeSidebarToolChanged);
    if (previous == tool)
        return;
    // The search, internal-platform and Linear tools' models join with those tools.
    if (previous == SidebarTool::git)
        setGitSidebar(nullptr);
    AppSettings settings = m_settings;
    settings.activeSidebarTool = tool;
    setSettings(std::move(settings));
}

void AppModel::setPendingInputInjection(std::optional<std::pair<Uuid, std::string>> injection) {
    publish(*this, m_pendingInputInjection, std::move(injection), &AppModel::pendingInputInjectionChanged);
}

void AppModel::setAgentStateGeneration(std::int64_t generation) {
    publish(*this, m_agentStateGeneration, generation, &AppModel::agentStateGenerationChanged);
}

void AppModel::setPaneTitleGeneration(std::int64_t generation) {
    publish(*this, m_paneTitleGeneration, generation, &AppModel::paneTitleGenerationChanged);
}

} // namespace kelvra

#include "moc_AppModel.cpp"
