#include "AppModel/AppModel.h"

#include <algorithm>

namespace kelvra {

namespace {

constexpr const char* untitledPane = "Terminal";

} // namespace

std::vector<PromptTarget> AppModel::terminalPromptTargets() const {
    std::vector<PromptTarget> agents;
    std::vector<PromptTarget> others;
    static constexpr std::string_view separator = " \u00b7 ";
    for (const auto& workspace : m_tabs) {
        std::vector<PromptTargetChoice> choices = promptTargetChoices(*workspace);
        if (choices.empty())
            continue;
        const std::string workspaceTitle = displayTitle(*workspace);
        for (PromptTargetChoice& choice : choices) {
            std::string label;
            label.reserve(workspaceTitle.size() + separator.size() + choice.paneTitle.size());
            label.append(workspaceTitle).append(separator).append(choice.paneTitle);
            const bool isAgent = choice.agent.has_value();
            (isAgent ? agents : others).push_back({choice.paneID, std::move(label), isAgent});
        }
    }
    agents.insert(agents.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return agents;
}

std::vector<PromptTargetGroup> AppModel::promptTargetGroups() const {
    std::vector<PromptTargetGroup> groups;
    for (std::size_t index = 0; index < m_tabs.size(); ++index) {
        const WorkspaceTab& workspace = *m_tabs[index];
        auto choices = promptTargetChoices(workspace);
        if (choices.empty())
            continue;
        groups.push_back({workspace.id(), displayTitle(workspace), int(index) == m_activeTabIndex, std::move(choices)});
    }
    return groups;
}

std::vector<PromptTargetChoice> AppModel::promptTargetChoices(const WorkspaceTab& workspace) const {
    std::vector<PromptTargetChoice> choices;
    // Walked in place: these lists are rebuilt whenever a picker shows, over every pane open.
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
