#include "AppModel/AppModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "AppModel/Publish.h"

#include <type_traits>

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

// Runs `work` on a worker thread and hands its result to `done` on the main thread. Nothing waits
// on the model: `done` holds it weakly and finds it gone when it was destroyed meanwhile.
template <class Work, class Done> void inBackground(Work work, Done done) {
    using Result = std::invoke_result_t<Work>;
    QtConcurrent::run(&ProcessRunner::workerPool(), std::move(work))
        .then([done = std::move(done)](Result result) mutable {
            if (auto* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
                    Qt::QueuedConnection);
        });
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
        bindGitSidebar(*folder, m_activeSidebarTool, interactive);
        return;
    }
    if (interactive)
        showToast("No terminal to locate a repository");
    if (m_activeSidebarTool == SidebarTool::git)
        setActiveSidebarTool(SidebarTool::files);
}

void AppModel::bindGitSidebar(const std::string& folder, std::optional<SidebarTool> toolAtCall, bool interactive) {
    inBackground([folder] { return GitInfo::repositoryRoot(folder); },
                 [self = QPointer<AppModel>(this), toolAtCall, interactive](std::optional<std::string> root) {
                     // The user moved on to another tool meanwhile.
                     if (!self || self->m_activeSidebarTool != toolAtCall)
                         return;
                     if (root) {
                         self->setGitSidebar(std::make_unique<GitReviewModel>(*root));
                         self->setActiveSidebarTool(SidebarTool::git);
                         return;
                     }
                     if (interactive)
                         self->showToast("Not a Git repository");
                     if (self->m_activeSidebarTool == SidebarTool::git)
                         self->setActiveSidebarTool(SidebarTool::files);
                 });
}

void AppModel::syncGitSidebarToActiveTab() {
    if (!m_gitSidebar)
        return;
    if (const auto folder = activeTabWorkingDirectory())
        repointGitSidebar(*folder);
}

// Unlike opening, re-pointing does not look at the tool: a folder outside any repository keeps
// the sidebar on its repository.
void AppModel::repointGitSidebar(const std::string& folder) {
    inBackground([folder] { return GitInfo::repositoryRoot(folder); },
                 [self = QPointer<AppModel>(this)](std::optional<std::string> root) {
                     if (!self || !root || !self->m_gitSidebar)
                         return;
                     if (self->m_gitSidebar->repoPath() == *root)
                         self->m_gitSidebar->refresh();
                     else
                         self->setGitSidebar(std::make_unique<GitReviewModel>(*root));
                 });
}

void AppModel::publishSimulatorAvailability(bool found) {
    const bool available = found && m_simulatorLaunchAvailable;
    if (available != m_simulatorAvailableInActiveWorkspace)
        publish(*this, m_simulatorAvailableInActiveWorkspace, available,
                &AppModel::simulatorAvailableInActiveWorkspaceChanged);
}

std::optional<std::string> AppModel::workspaceHostDirectory(const WorkspaceTab& workspace) const {
    if (const TerminalSession* focused = m_terminalSessions.find(workspace.focusedPaneID()))
        return focused->hostWorkingDirectory();
    for (const Uuid& pane : workspace.allLeafIDs()) {
        if (const TerminalSession* session = m_terminalSessions.find(pane))
            return session->hostWorkingDirectory();
    }
    return workspace.originDirectory();
}

void AppModel::refreshSimulatorAvailability() {
    const auto workspace = activeTab();
    if (!workspace) {
        publishSimulatorAvailability(false);
        return;
    }
    const auto directory = workspaceHostDirectory(*workspace);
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
    probeForIOSApp(*directory, workspace);
}

// The cache is keyed by the pane's folder, not by the repository root the probe searched.
void AppModel::probeForIOSApp(const std::string& directory, std::weak_ptr<WorkspaceTab> workspace) {
    inBackground(
        [directory] {
            const std::string root = GitInfo::repositoryRoot(directory).value_or(directory);
            return SimulatorDetection::detectIOSApp(root, iosDetectionDepth).has_value();
        },
        [self = QPointer<AppModel>(this), directory, workspace = std::move(workspace)](bool found) {
            if (!self)
                return;
            self->m_iosDetectionInFlight.erase(directory);
            if (found)
                self->m_iosAppRepoCache[directory] = true;
            const auto started = workspace.lock();
            if (started && self->activeTab() == started)
                self->publishSimulatorAvailability(found);
        });
}

void AppModel::openIOSSimulator() {
    showToast("Opening iOS Simulator\u2026");
    QThreadPool::globalInstance()->start([] { SimulatorLauncher::open(std::nullopt); });
}

} // namespace kelvra
