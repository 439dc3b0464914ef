#include "SidebarViews/WorkspaceSidebarRows.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "Agents/AgentRhythmLogic.h"
#include "Agents/CLIAgentSessionTracker.h"

namespace kelvra {

double WorkspaceSidebarRow::topPadding() const {
    if (kind == Kind::groupHeader)
        return isFirst ? 0 : 4;
    return followsGroup ? 4 : 0;
}

namespace WorkspaceSidebarRows {

std::string groupRowID(const Uuid& group) { return "group-" + group.toString(); }
std::string cardRowID(const Uuid& workspace) { return "tab-" + workspace.toString(); }

const std::string& endRowID() {
    static const std::string id = "end";
    return id;
}

double clampedWidth(double requested) { return std::min(std::max(requested, minimumWidth), maximumWidth); }

std::vector<WorkspaceSidebarRow> build(const AppModel& app) {
    std::vector<WorkspaceSidebarRow> rows;
    const auto& tabs = app.tabs();
    rows.reserve(tabs.size());
    std::unordered_set<Uuid> headed;
    bool previousWasGrouped = false;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const auto& tab = tabs[i];
        const WorkspaceGroup* group = tab->groupID() ? app.group(*tab->groupID()) : nullptr;
        if (group) {
            if (headed.insert(group->id).second) {
                WorkspaceSidebarRow header;
                header.kind = WorkspaceSidebarRow::Kind::groupHeader;
                header.id = groupRowID(group->id);
                header.group = *group;
                header.isFirst = rows.empty();
                rows.push_back(std::move(header));
            }
            if (!group->isCollapsed)
                rows.push_back({WorkspaceSidebarRow::Kind::card, cardRowID(tab->id()), {}, false, tab, int(i), true, false});
            // A hidden member still puts the gap above the ungrouped card that follows.
            previousWasGrouped = true;
        } else {
            rows.push_back(
                {WorkspaceSidebarRow::Kind::card, cardRowID(tab->id()), {}, false, tab, int(i), false, previousWasGrouped});
            previousWasGrouped = false;
        }
    }
    return rows;
}

WorkspaceAgentState agentState(const AppModel& app, const WorkspaceTab& workspace, Date at) {
    WorkspaceAgentState state;
    // One walk over the panes serves both questions (it runs at every agent-state change over
    // every pane); a pane waits by AppModel::awaitingAgentCount's rule: blocked, or a finished
    // turn not yet seen.
    const std::vector<Uuid> panes = workspace.allLeafIDs();
    std::map<Uuid, const CLIAgentSessionTracker*> trackers;
    for (const Uuid& pane : panes) {
        if (const CLIAgentSessionTracker* tracker = app.agentTrackers().find(pane)) {
            trackers.emplace(pane, tracker);
            state.waiting += tracker->status().isBlocked() || tracker->hasUnseenCompletion() ? 1 : 0;
        }
    }
    if (!trackers.empty())
        state.working = AgentRhythmLogic::runningAgent(panes, trackers, at);
    return state;
}

std::vector<WorkspaceAgentState> agentStates(const AppModel& app, Date at) {
    std::vector<WorkspaceAgentState> states;
    states.reserve(app.tabs().size());
    for (const auto& tab : app.tabs())
        states.push_back(agentState(app, *tab, at));
    return states;
}

} // namespace WorkspaceSidebarRows
} // namespace kelvra
