#include "AppModel/AppModel.h"

#include <algorithm>

namespace kelvra {

AgentNotificationCenter& AppModel::notificationCenter() {
    if (!m_notificationCenter) {
        m_notificationCenter = std::make_unique<AgentNotificationCenter>();
        m_notificationCenter->setClock([this] { return now(); });
        m_notificationCenter->setApplicationActiveProvider([this] { return isApplicationActive(); });
        m_notificationCenter->setOnActivatePane([this](const Uuid& pane) { focusPane(pane); });
    }
    return *m_notificationCenter;
}

void AppModel::agentBecameBlocked(const Uuid& pane, const CLIAgentSessionTracker* tracker) {
    const auto location = locatePane(pane);
    if (!location)
        return;
    const WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    const auto agent = tracker ? tracker->agent() : std::nullopt;
    const QString agentName = agent ? QString::fromStdString(std::string(agent->displayName())) : QStringLiteral("CLI agent");
    const std::optional<QString> message = tracker && tracker->status().isBlocked() ? tracker->status().message
                                                                                     : std::nullopt;
    const auto shown = workspace.paneTree().leafIds();
    const bool visible = location->first == m_activeTabIndex && std::find(shown.begin(), shown.end(), pane) != shown.end();
    notificationCenter().notifyBlockedAgent(pane, agentName, QString::fromStdString(displayTitle(workspace)), message,
                                             visible, m_settings.notifyOnBlockedAgent);
}

void AppModel::refreshDockBadge() {
    std::int64_t count = 0;
    // Runs on every change of any pane's attention: the trees are walked in place.
    const auto countPane = [&](const PaneLeaf& leaf) {
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id);
        if (tracker && (tracker->status().isBlocked() || tracker->hasUnseenCompletion()))
            ++count;
    };
    for (const auto& workspace : m_tabs) {
        for (const WorkspaceTab::PaneTab& tab : workspace->paneTabs())
            tab.paneTree.forEachLeaf(countPane);
    }
    notificationCenter().setDockBadge(count);
}

void AppModel::recordAgentAccount(const Uuid& pane, const CLIAgent& agent, const std::optional<std::string>& command) {
    const auto kind = agentAccountKind(agent);
    const auto spawn = m_paneAccountSpawns.find(pane);
    std::optional<AgentAccountSelection> selection;
    if (kind && spawn != m_paneAccountSpawns.end())
        selection = spawn->second.selection(*kind, command ? std::optional<std::string_view>(*command) : std::nullopt,
                                            m_agentAccounts->state(), m_agentAccounts->userExports().contains(*kind));
    if (selection)
        m_paneAgentAccounts.insert_or_assign(pane, PaneAgentAccount{*kind, *selection});
    else
        m_paneAgentAccounts.erase(pane);
}

} // namespace kelvra
