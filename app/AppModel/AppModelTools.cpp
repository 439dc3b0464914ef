#include "AppModel/AppModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "AppModel/Publish.h"

#include "Process/ProcessRunner.h"
#include "Simulator/SimulatorDetection.h"
#include "Terminal/GitInfo.h"

namespace kelvra {

namespace {

// The tools whose models exist in this build; the others join with their panels.
bool hasPanelModel(SidebarTool tool) {
    switch (tool) {
    case SidebarTool::files:
    case SidebarTool::git:
    case SidebarTool::browser:
    case SidebarTool::simulator:
        return true;
    case SidebarTool::search:
    case SidebarTool::quennmark:
    case SidebarTool::linear:
    case SidebarTool::chat:
        return false;
    }
    return false;
}

// git's answer for the folder, looked up on a worker thread.
QCoro::Task<std::optional<std::string>> repositoryRootInBackground(std::string folder) {
    co_return co_await QtConcurrent::run(&ProcessRunner::workerPool(),
                                         [folder = std::move(folder)] { return GitInfo::repositoryRoot(folder); });
}

// The model is held weakly by each task; the application keeps the task itself.
void detach(QCoro::Task<void> task) {
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

constexpr int iosDetectionDepth = 3;

} // namespace

void AppModel::selectSidebarTool(SidebarTool tool) {
    if (!isOffered(tool) || !hasPanelModel(tool))
        return;
    if (tool == SidebarTool::browser) {
        openBrowserTab();
        return;
    }
    if (tool == SidebarTool::simulator) {
        openIOSSimulator();
        return;
    }
    setActiveSidebarTool(m_activeSidebarTool == tool ? std::nullopt : std::optional(tool));
    if (!m_activeSidebarTool)
        return;
    AppSettings settings = m_settings;
    settings.showToolSidebar = true;
    setSettings(std::move(settings));
    if (m_activeSidebarTool == SidebarTool::git && !m_gitSidebar)
        openGitSidebar(true);
}

void AppModel::openGitSidebar(bool interactive) {
    const auto folder = activeTabWorkingDirectory();
    if (folder) {
        detach(bindGitSidebar(*folder, m_activeSidebarTool, interactive));
        return;
    }
    if (interactive)
        showToast("No terminal to locate a repository");
    if (m_activeSidebarTool == SidebarTool::git)
        setActiveSidebarTool(SidebarTool::files);
}

QCoro::Task<void> AppModel::bindGitSidebar(std::string folder, std::optional<SidebarTool> toolAtCall,
                                           bool interactive) {
    const QPointer<AppModel> self = this;
    const auto root = co_await repositoryRootInBackground(std::move(folder));
    // The user moved on to another tool meanwhile.
    if (!self || self->m_activeSidebarTool != toolAtCall)
        co_return;
    if (root) {
        self->setGitSidebar(std::make_unique<GitReviewModel>(*root));
        self->setActiveSidebarTool(SidebarTool::git);
        co_return;
    }
    if (interactive)
        self->showToast("Not a Git repository");
    if (self->m_activeSidebarTool == SidebarTool::git)
        self->setActiveSidebarTool(SidebarTool::files);
}

void AppModel::syncGitSidebarToActiveTab() {
    if (!m_gitSidebar)
        return;
    if (const auto folder = activeTabWorkingDirectory())
        detach(repointGitSidebar(*folder));
}

// Unlike opening, re-pointing does not look at the tool: a folder outside any repository keeps
// the sidebar on its repository.
QCoro::Task<void> AppModel::repointGitSidebar(std::string folder) {
    const QPointer<AppModel> self = this;
    const auto root = co_await repositoryRootInBackground(std::move(folder));
    if (!self || !root || !self->m_gitSidebar)
        co_return;
    if (self->m_gitSidebar->repoPath() == *root)
        self->m_gitSidebar->refresh();
    else
        self->setGitSidebar(std::make_unique<GitReviewModel>(*root));
}

void AppModel::publishSimulatorAvailability(bool found) {
    const bool available = found && m_simulatorLaunchAvailable;
    if (available != m_simulatorAvailableInActiveWorkspace)
        publish(*this, m_simulatorAvailableInActiveWorkspace, available,
                &AppModel::simulatorAvailableInActiveWorkspaceChanged);
}

void AppModel::refreshSimulatorAvailability() {
    const auto workspace = activeTab();
    if (!workspace) {
        publishSimulatorAvailability(false);
        return;
    }
    std::optional<std::string> directory;
    if (const TerminalSession* focused = m_terminalSessions.find(workspace->focusedPaneID()))
        directory = focused->hostWorkingDirectory();
    for (const Uuid& pane : workspace->allLeafIDs()) {
        if (directory)
            break;
        if (const TerminalSession* session = m_terminalSessions.find(pane))
            directory = session->hostWorkingDirectory();
    }
    if (!directory)
        directory = workspace->originDirectory();
    if (!directory) {
        publishSimulatorAvailability(false);
        return;
    }
    if (const auto cached = m_iosAppRepoCache.find(*directory); cached != m_iosAppRepoCache.end() && cached->second) {
        publishSimulatorAvailability(true);
        return;
    }
    publishSimulatorAvailability(false);
    if (!m_iosDetectionInFlight.insert(*directory).second)
        return;
    detach(probeForIOSApp(*directory, workspace));
}

// The cache is keyed by the pane's folder, not by the repository root the probe searched.
QCoro::Task<void> AppModel::probeForIOSApp(std::string directory, std::weak_ptr<WorkspaceTab> workspace) {
    const QPointer<AppModel> self = this;
    const bool found = co_await QtConcurrent::run(&ProcessRunner::workerPool(), [directory] {
        const std::string root = GitInfo::repositoryRoot(directory).value_or(directory);
        return SimulatorDetection::detectIOSApp(root, iosDetectionDepth).has_value();
    });
    if (!self)
        co_return;
    self->m_iosDetectionInFlight.erase(directory);
    if (found)
        self->m_iosAppRepoCache[directory] = true;
    const auto started = workspace.lock();
    if (started && self->activeTab() == started)
        self->publishSimulatorAvailability(found);
}

void AppModel::openIOSSimulator() {
    showToast("Opening iOS Simulator\u2026");
    QThreadPool::globalInstance()->start([] { SimulatorLauncher::open(std::nullopt); });
}

} // namespace kelvra
