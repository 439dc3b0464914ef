#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Agents/CLIAgent.h"
#include "Workspaces/WorkspaceGroup.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;
class WorkspaceTab;

// One row of the workspace list: a group header, or a workspace's card. Rows are rebuilt from the
// application model on every change and keyed by id ("group-<UUID>", "tab-<UUID>"), so a row
// widget keeps its hover and rename state while its row moves.
struct WorkspaceSidebarRow final {
    enum class Kind { groupHeader, card };

    Kind kind = Kind::card;
    std::string id;
    // Header: the group as read when the rows were built; true when it is the list's first row.
    WorkspaceGroup group;
    bool isFirst = false;
    // Card: the workspace, its index in the model's workspaces (hidden ones count), whether it
    // belongs to an existing group, and whether it directly follows a member of one.
    std::shared_ptr<WorkspaceTab> tab;
    int index = 0;
    bool isGrouped = false;
    bool followsGroup = false;

    // The gap above the row, outside its drop area: 4 above a header that is not first and above
    // a card that follows a group; none otherwise.
    double topPadding() const;
};

// What a card shows of its agents, judged at one moment.
struct WorkspaceAgentState final {
    int waiting = 0;                 // panes blocked on the user or with an unseen finished turn
    std::optional<CLIAgent> working; // the first pane's agent that counts as working

    bool operator==(const WorkspaceAgentState&) const = default;
};

namespace WorkspaceSidebarRows {

inline constexpr double minimumWidth = 200;
inline constexpr double maximumWidth = 420;
inline constexpr double rowHeight = 28;
inline constexpr double endZoneHeight = 56;

std::string groupRowID(const Uuid& group);
std::string cardRowID(const Uuid& workspace);
const std::string& endRowID();

// The panel's column width for the width its caller wants.
double clampedWidth(double requested);

// The rows in the order of the model's workspaces: a header where a group's first member stands,
// its cards unless it is collapsed; a group id naming no group gives an ungrouped card.
std::vector<WorkspaceSidebarRow> build(const AppModel& app);

// The agent state of a workspace at `at`: its waiting count and its working agent.
WorkspaceAgentState agentState(const AppModel& app, const WorkspaceTab& workspace, Date at);
// The same for every workspace, in the order of the model's workspaces (hidden members of a
// collapsed group included: their header shows them), as the panel does at every agent-state
// change.
std::vector<WorkspaceAgentState> agentStates(const AppModel& app, Date at);

} // namespace WorkspaceSidebarRows
} // namespace kelvra
