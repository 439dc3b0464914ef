#include "AppModel/AppModel.h"

#include <filesystem>

#include "core/DataPaths.h"

namespace kelvra {

namespace {

std::string lastPathComponent(const std::string& path) {
    std::filesystem::path trimmed(path);
    if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path())
        trimmed = trimmed.parent_path();
    const std::string name = trimmed.filename().string();
    return name.empty() ? path : name;
}

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

std::optional<std::string> AppModel::paneDisplayTitle(const Uuid& pane, const WorkspaceTab& workspace) const {
    const std::optional<PaneLeaf> leaf = workspace.leaf(pane);
    if (!leaf)
        return std::nullopt;
    return leafDisplayTitle(*leaf);
}

std::optional<std::string> AppModel::leafDisplayTitle(const PaneLeaf& leaf) const {
    if (hasText(leaf.customTitle))
        return leaf.customTitle;
    switch (leaf.kind) {
    case PaneKind::terminal:
        return terminalPaneTitle(leaf.id);
    case PaneKind::browser:
        if (const BrowserPaneModel* browser = m_browserModels.find(leaf.id); browser && hasText(browser->pageTitle()))
            return browser->pageTitle();
        return "Browser";
    case PaneKind::gitReview:
        if (const GitReviewModel* model = m_gitReviewModels.find(leaf.id))
            return "Git \u2014 " + lastPathComponent(model->repoPath());
        return "Git";
    case PaneKind::pullRequest:
        return "Pull Request";
    case PaneKind::fileViewer:
        if (const FileViewerModel* viewer = m_fileViewerModels.find(leaf.id)) {
            if (const FileDocument* document = viewer->selectedDocument())
                return lastPathComponent(document->path());
            return "Files";
        }
        return "File";
    case PaneKind::automations:
        return "Automations";
    case PaneKind::swarm:
        return "Swarm";
    case PaneKind::race:
        return "Race";
    case PaneKind::claudeChat:
        return "Claude Chat";
    }
    return std::nullopt;
}

std::string AppModel::terminalPaneTitle(const Uuid& pane) const {
    const TerminalSession* session = m_terminalSessions.find(pane);
    if (!session)
        return "Terminal";
    if (const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane); tracker && tracker->agent()) {
        if (const auto& query = tracker->latestQuery(); query && !query->isEmpty())
            return query->toStdString();
        return std::string(tracker->agent()->displayName());
    }
    if (hasText(session->applicationTitle()))
        return *session->applicationTitle();
    if (!session->workingDirectory().empty())
        return lastPathComponent(session->workingDirectory());
    return "Terminal";
}

std::string AppModel::displayTitle(const WorkspaceTab& workspace) const {
    if (hasText(workspace.customTitle()))
        return *workspace.customTitle();
    if (auto focused = paneDisplayTitle(workspace.focusedPaneID(), workspace); hasText(focused))
        return *focused;
    return "Untitled workspace";
}

std::optional<std::string> AppModel::displayPath(const WorkspaceTab& workspace) const {
    std::optional<std::string> folder = workspace.originDirectory();
    if (!folder) {
        for (const Uuid& pane : workspace.allLeafIDs()) {
            if (const TerminalSession* session = m_terminalSessions.find(pane)) {
                folder = session->workingDirectory();
                break;
            }
        }
    }
    if (!hasText(folder))
        return std::nullopt;
    return DataPaths::abbreviatingHome(*folder);
}

std::optional<int> AppModel::auraColorIndex(const WorkspaceTab& workspace) const {
    if (workspace.colorIndex())
        return workspace.colorIndex();
    if (workspace.groupID()) {
        if (const WorkspaceGroup* owner = group(*workspace.groupID()); owner && owner->colorIndex)
            return owner->colorIndex;
    }
    return workspace.borderColorIndex();
}

} // namespace kelvra
