#include "AppModel/AppModel.h"

#include <algorithm>

namespace kelvra {

namespace {

constexpr const char* untitledPane = "Terminal";

} // namespace

std::vector<PromptTarget> AppModel::terminalPromptTargets() const {
    return promptTargetLists().targets;
}

std::vector<PromptTargetGroup> AppModel::promptTargetGroups() const {
    const PromptTargetLists& lists = promptTargetLists();
    std::vector<PromptTargetGroup> groups = lists.groups;
    for (std::size_t index = 0; index < groups.size(); ++index)
        groups[index].isActiveWorkspace = int(lists.groupWorkspaces[index]) == m_activeTabIndex;
    return groups;
}

bool AppModel::promptTargetListsAreCurrent() const {
    const PromptTargetLists& lists = *m_promptTargetLists;
    return lists.sessions == m_terminalSessions.revision() && lists.trackers == m_agentTrackers.revision()
           && lists.browsers == m_browserModels.revision() && lists.fileViewers == m_fileViewerModels.revision()
           && lists.gitReviews == m_gitReviewModels.revision();
}

const AppModel::PromptTargetLists& AppModel::promptTargetLists() const {
    if (m_promptTargetLists && promptTargetListsAreCurrent())
        return *m_promptTargetLists;
    PromptTargetLists lists{m_terminalSessions.revision(), m_agentTrackers.revision(), m_browserModels.revision(),
                            m_fileViewerModels.revision(), m_gitReviewModels.revision(), {}, {}, {}};
    std::vector<PromptTarget> others;
    static constexpr std::string_view separator = " \u00b7 ";
    for (std::size_t index = 0; index < m_tabs.size(); ++index) {
        const WorkspaceTab& workspace = *m_tabs[index];
        observeForPromptTargets(workspace);
        std::vector<PromptTargetChoice> choices = promptTargetChoices(workspace);
        if (choices.empty())
            continue;
        std::string workspaceTitle = displayTitle(workspace);
        for (const PromptTargetChoice& choice : choices) {
            std::string label;
            label.reserve(workspaceTitle.size() + separator.size() + choice.paneTitle.size());
            label.append(workspaceTitle).append(separator).append(choice.paneTitle);
            const bool isAgent = choice.agent.has_value();
            (isAgent ? lists.targets : others).push_back({choice.paneID, std::move(label), isAgent});
        }
        lists.groups.push_back({workspace.id(), std::move(workspaceTitle), false, std::move(choices)});
        lists.groupWorkspaces.push_back(index);
    }
    lists.targets.insert(lists.targets.end(), std::make_move_iterator(others.begin()),
                         std::make_move_iterator(others.end()));
    return m_promptTargetLists.emplace(std::move(lists));
}

// Connected once per sender, remembered until it is destroyed: a rebuild after a change reads
// every pane again, but connects only new ones. Besides the terminal panes, the workspace's title
// may come from its focused pane of another kind: a browser's page title announces itself through
// the pane title generation, a git pane's folder never changes.
void AppModel::observeForPromptTargets(const WorkspaceTab& workspace) const {
    auto* self = const_cast<AppModel*>(this);
    const auto forgetOn = [self](const auto* sender, auto... changes) {
        if (!self->m_promptTargetSenders.insert(sender).second)
            return;
        connect(sender, &QObject::destroyed, self, [self, sender] { self->m_promptTargetSenders.erase(sender); });
        (connect(sender, changes, self, &AppModel::forgetPromptTargetLists), ...);
    };
    forgetOn(&workspace, &WorkspaceTab::customTitleChanged, &WorkspaceTab::paneTabsChanged,
             &WorkspaceTab::activePaneTabIndexChanged);
    const auto observe = [&](const PaneLeaf& leaf) {
        if (leaf.kind == PaneKind::fileViewer) {
            if (const FileViewerModel* viewer = m_fileViewerModels.find(leaf.id))
                forgetOn(viewer, &FileViewerModel::selectedIDChanged, &FileViewerModel::documentsChanged);
            return;
        }
        if (leaf.kind != PaneKind::terminal)
            return;
        if (const TerminalSession* session = m_terminalSessions.find(leaf.id))
            forgetOn(session, &TerminalSession::applicationTitleChanged, &TerminalSession::workingDirectoryChanged);
        if (const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id))
            forgetOn(tracker, &CLIAgentSessionTracker::agentChanged, &CLIAgentSessionTracker::latestQueryChanged);
    };
    for (const WorkspaceTab::PaneTab& tab : workspace.paneTabs())
        tab.paneTree.forEachLeaf(observe);
}

std::vector<PromptTargetChoice> AppModel::promptTargetChoices(const WorkspaceTab& workspace) const {
    std::vector<PromptTargetChoice> choices;
    const auto add = [&](const PaneLeaf& leaf) {
        if (leaf.kind != PaneKind::terminal || !m_terminalSessions.contains(leaf.id))
            return;
        std::optional<std::string> title = leafDisplayTitle(leaf);
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id);
        choices.push_back({leaf.id, title && !title->empty() ? std::move(*title) : std::string(untitledPane),
                           tracker ? tracker->agent() : std::nullopt});
    };
    for (const WorkspaceTab::PaneTab& tab : workspace.paneTabs())
        tab.paneTree.forEachLeaf(add);
    return choices;
}

ReviewPromptTargetResolution AppModel::resolveReviewPromptTarget() const {
    const auto workspace = activeTab();
    if (!workspace)
        return ReviewPromptTargetResolution::none();
    const auto panes = workspace->allLeafIDs();
    auto targets = terminalPromptTargets();
    std::erase_if(targets, [&](const PromptTarget& target) {
        return std::find(panes.begin(), panes.end(), target.paneID) == panes.end();
    });
    return resolveReviewPromptTarget(targets, workspace->focusedPaneID());
}

ReviewPromptTargetResolution AppModel::resolveReviewPromptTarget(const std::vector<PromptTarget>& targets,
                                                                 const std::optional<Uuid>& focusedPane) {
    const auto agents = std::count_if(targets.begin(), targets.end(), [](const PromptTarget& t) { return t.isAgent; });
    if (agents == 1)
        return ReviewPromptTargetResolution::unique(
            *std::find_if(targets.begin(), targets.end(), [](const PromptTarget& t) { return t.isAgent; }));
    if (agents > 1)
        return ReviewPromptTargetResolution::choose(targets);
    if (targets.empty())
        return ReviewPromptTargetResolution::none();
    const auto focused = std::find_if(targets.begin(), targets.end(),
                                      [&](const PromptTarget& t) { return focusedPane && t.paneID == *focusedPane; });
    return ReviewPromptTargetResolution::unique(focused != targets.end() ? *focused : targets.front());
}

} // namespace kelvra
