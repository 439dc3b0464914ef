#include "AppModel/AppModel.h"

#include <filesystem>
#include <system_error>

namespace kelvra {

namespace {

// One file however the path reaches it (a symlink, "..", a doubled slash): two editors of one
// file would each keep unsaved edits, and the later save would drop the other's.
bool sameFile(const std::string& open, const std::string& requested) {
    if (open == requested)
        return true;
    std::error_code openError;
    std::error_code requestedError;
    const auto openPath = std::filesystem::weakly_canonical(open, openError);
    const auto requestedPath = std::filesystem::weakly_canonical(requested, requestedError);
    return !openError && !requestedError && openPath == requestedPath;
}

// The first pane of that kind in the tree, in leaf order.
std::optional<Uuid> firstPaneOfKind(const PaneNode& tree, PaneKind kind) {
    for (const PaneLeaf& leaf : tree.leaves()) {
        if (leaf.kind == kind)
            return leaf.id;
    }
    return std::nullopt;
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

void AppModel::appendPaneTab(WorkspaceTab& workspace, const PaneLeaf& leaf) {
    auto paneTabs = workspace.paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    const int shown = int(paneTabs.size()) - 1;
    workspace.setPaneTabs(std::move(paneTabs));
    leaveAppPage();
    workspace.setActivePaneTabIndex(shown);
}

void AppModel::openFileViewer(const std::string& path, std::optional<int> line) {
    const auto workspace = activeTab();
    if (!workspace)
        return;
    const auto& paneTabs = workspace->paneTabs();
    for (std::size_t index = 0; index < paneTabs.size(); ++index) {
        // Only the first file viewer of a pane tab is looked at.
        const auto viewerPane = firstPaneOfKind(paneTabs[index].paneTree, PaneKind::fileViewer);
        FileViewerModel* viewer = viewerPane ? m_fileViewerModels.find(*viewerPane) : nullptr;
        if (!viewer)
            continue;
        for (const auto& document : viewer->documents()) {
            if (!sameFile(document->path(), path))
                continue;
            viewer->setSelectedID(document->id());
            if (line)
                document->setPendingFocusLine(line);
            leaveAppPage();
            editPaneTab(*workspace, index, [&](WorkspaceTab::PaneTab& edited) { edited.focusedPaneID = *viewerPane; });
            workspace->setActivePaneTabIndex(int(index));
            setPaneTitleGeneration(m_paneTitleGeneration + 1);
            persistSessionSoon();
            return;
        }
    }
    const PaneLeaf leaf{Uuid::random(), PaneKind::fileViewer, std::nullopt};
    auto& viewer = m_fileViewerModels.insert(leaf.id, std::make_unique<FileViewerModel>(std::vector{path}, std::nullopt));
    if (line && !viewer.documents().empty())
        viewer.documents().front()->setPendingFocusLine(line);
    appendPaneTab(*workspace, leaf);
    persistSessionSoon();
}

std::optional<Uuid> AppModel::openGitReviewSplit(const Uuid& from, const std::string& repoPath) {
    const auto location = locatePane(from);
    if (!location)
        return std::nullopt;
    const PaneLeaf leaf{Uuid::random(), PaneKind::gitReview, std::nullopt};
    m_gitReviewModels.insert(leaf.id, std::make_unique<GitReviewModel>(repoPath));
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    editPaneTab(workspace, std::size_t(location->second), [&](WorkspaceTab::PaneTab& edited) {
        edited.paneTree = edited.paneTree.splitting(from, SplitDirection::right, leaf);
        edited.focusedPaneID = leaf.id;
        edited.maximizedPaneID.reset();
    });
    activateTab(location->first);
    workspace.setActivePaneTabIndex(location->second);
    persistSessionSoon();
    return leaf.id;
}

// Panes are searched in workspace and tree order, so the choice among several panes of one
// repository is the first one the user would see.
void AppModel::openGitReviewPane(const std::string& repoPath, const std::optional<DiffMode>& mode,
                                 const std::optional<std::string>& selecting) {
    for (std::size_t index = 0; index < m_tabs.size(); ++index) {
        WorkspaceTab& workspace = *m_tabs[index];
        for (const Uuid& pane : workspace.allLeafIDs()) {
            GitReviewModel* review = m_gitReviewModels.find(pane);
            if (!review || review->repoPath() != repoPath)
                continue;
            const int paneTab = *workspace.paneTabIndex(pane);
            activateTab(int(index));
            workspace.setActivePaneTabIndex(paneTab);
            editPaneTab(workspace, std::size_t(paneTab), [&](WorkspaceTab::PaneTab& edited) { edited.focusedPaneID = pane; });
            if (selecting)
                review->setSelectedPath(selecting);
            if (mode && *mode != review->diffMode())
                review->setDiffMode(*mode);
            else
                review->refresh();
            persistSessionSoon();
            return;
        }
    }
    const auto workspace = activeTab();
    if (!workspace)
        return;
    const PaneLeaf leaf{Uuid::random(), PaneKind::gitReview, std::nullopt};
    auto& review = m_gitReviewModels.insert(leaf.id, std::make_unique<GitReviewModel>(repoPath));
    if (mode)
        review.setDiffMode(*mode);
    if (selecting)
        review.setSelectedPath(selecting);
    auto paneTabs = workspace->paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    const int shown = int(paneTabs.size()) - 1;
    workspace->setPaneTabs(std::move(paneTabs));
    workspace->setActivePaneTabIndex(shown);
    persistSessionSoon();
}

void AppModel::openBrowserTab() {
    openSinglePaneTab(PaneKind::browser, "Browser");
}

void AppModel::openSwarmTab() {
    openSinglePaneTab(PaneKind::swarm, "Swarm");
}

void AppModel::openRaceTab() {
    openSinglePaneTab(PaneKind::race, "Race");
}

// A pane of the kind inside a split is not that kind's pane tab.
void AppModel::openSinglePaneTab(PaneKind kind, const char* workspaceTitle) {
    const auto workspace = activeTab();
    if (workspace) {
        const auto& paneTabs = workspace->paneTabs();
        for (std::size_t index = 0; index < paneTabs.size(); ++index) {
            const PaneNode& tree = paneTabs[index].paneTree;
            if (tree.isLeaf() && tree.leaves().front().kind == kind) {
                activatePaneTab(int(index), workspace.get());
                return;
            }
        }
    }
    const PaneLeaf leaf{Uuid::random(), kind, std::nullopt};
    if (kind == PaneKind::browser)
        registerBrowser(leaf.id, std::nullopt);
    if (workspace) {
        appendPaneTab(*workspace, leaf);
        persistSessionSoon();
        return;
    }
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.customTitle = workspaceTitle;
    fields.paneTabs = {WorkspaceTab::PaneTab::forLeaf(leaf)};
    addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
    leaveAppPage();
    setActiveTabIndex(int(m_tabs.size()) - 1);
}

void AppModel::saveFocusedFileDocument() {
    const auto pane = focusedPaneOfActiveTab();
    const FileViewerModel* viewer = pane ? m_fileViewerModels.find(*pane) : nullptr;
    FileDocument* document = viewer ? viewer->selectedDocument() : nullptr;
    if (!document || !document->isDirty())
        return;
    if (const auto failure = document->save()) {
        ToastOptions options;
        options.kind = ToastKind::error;
        showToast("Save failed: " + *failure, options);
    }
}

std::string AppModel::claudeChatWorkingDirectory(const WorkspaceTab* workspace) const {
    const std::string home = DataPaths::homeDirectory().string();
    if (!workspace)
        return home;
    const auto candidate = workspaceHostDirectory(*workspace);
    return candidate && isDirectory(*candidate) ? *candidate : home;
}

} // namespace kelvra
