#include "SidebarViews/WorkspaceSidebarLandings.h"

#include <algorithm>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"

namespace kelvra::WorkspaceSidebarLandings {

namespace {

using Kind = WorkspaceSidebarRow::Kind;
namespace Logic = WorkspaceGroupingLogic;

bool isWorkspace(const Item& item) { return item.kind == Item::Kind::workspace; }

// The first workspace of the list in the group; none when it has no members.
std::optional<Uuid> firstMember(const Entries& entries, const Uuid& group) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Logic::Entry& entry) { return entry.groupID == group; });
    if (found == entries.end())
        return std::nullopt;
    return found->id;
}

} // namespace

std::optional<Landing> onCard(const Entries& entries, const std::vector<WorkspaceSidebarRow>& rows,
                              const Uuid& workspace, const std::optional<Uuid>& group, const std::string& rowID,
                              const Item& item, Placement placement) {
    if (isWorkspace(item)) {
        if (!Logic::insert(entries, item.id, workspace, placement))
            return std::nullopt;
        return Landing{rowID, Landing::line(placement), Landing::WorkspaceBeside{workspace, placement}};
    }
    if (!Logic::moveGroup(entries, item.id, workspace, placement))
        return std::nullopt;
    std::string lineRow = rowID;
    if (group && placement == Placement::before) {
        lineRow = WorkspaceSidebarRows::groupRowID(*group);
    } else if (group) {
        const auto last = std::find_if(rows.rbegin(), rows.rend(), [&](const WorkspaceSidebarRow& row) {
            return row.kind == Kind::card && row.tab->groupID() == group;
        });
        if (last != rows.rend())
            lineRow = last->id;
    }
    return Landing{lineRow, Landing::line(placement), Landing::GroupBeside{workspace, placement}};
}

std::optional<Landing> onHeader(const Entries& entries, const WorkspaceGroup& group, const std::string& rowID,
                                const Item& item, Placement placement) {
    if (isWorkspace(item)) {
        if (!Logic::drop(entries, item.id, group.id))
            return std::nullopt;
        return Landing{rowID, Landing::Into{}, Landing::WorkspaceInto{group.id}};
    }
    if (item.id == group.id)
        return std::nullopt;
    const auto anchor = firstMember(entries, group.id);
    if (!anchor)
        return std::nullopt;
    // Over an open group's header a group can only land before that group.
    const Placement effective = group.isCollapsed ? placement : Placement::before;
    if (!Logic::moveGroup(entries, item.id, *anchor, effective))
        return std::nullopt;
    return Landing{rowID, Landing::line(effective), Landing::GroupBeside{*anchor, effective}};
}

std::optional<Landing> atEnd(const Entries& entries, const std::vector<WorkspaceSidebarRow>& rows, const Item& item) {
    if (rows.empty())
        return std::nullopt;
    const std::string& lastRow = rows.back().id;
    const Landing::Indicator line = Landing::Line{WorkspaceSidebarDrag::Edge::bottom};
    if (isWorkspace(item)) {
        if (!Logic::moveToEndUngrouped(entries, item.id))
            return std::nullopt;
        return Landing{lastRow, line, Landing::WorkspaceToEnd{}};
    }
    if (entries.empty() || !Logic::moveGroup(entries, item.id, entries.back().id, Placement::after))
        return std::nullopt;
    return Landing{lastRow, line, Landing::GroupToEnd{}};
}

void perform(AppModel& app, const Landing::Action& action, const Item& item) {
    const bool workspace = isWorkspace(item);
    std::optional<Entries> next;
    if (const auto* beside = std::get_if<Landing::WorkspaceBeside>(&action); beside && workspace) {
        next = Logic::insert(app.groupingEntries(), item.id, beside->target, beside->placement);
    } else if (const auto* into = std::get_if<Landing::WorkspaceInto>(&action); into && workspace) {
        app.dropWorkspace(item.id, into->group);
    } else if (const auto* groupBeside = std::get_if<Landing::GroupBeside>(&action); groupBeside && !workspace) {
        next = Logic::moveGroup(app.groupingEntries(), item.id, groupBeside->target, groupBeside->placement);
    } else if (std::holds_alternative<Landing::WorkspaceToEnd>(action) && workspace) {
        next = Logic::moveToEndUngrouped(app.groupingEntries(), item.id);
    } else if (std::holds_alternative<Landing::GroupToEnd>(action) && !workspace) {
        app.moveWorkspaceGroupToEnd(item.id);
    }
    if (next)
        app.applyGrouping(*next);
}

} // namespace kelvra::WorkspaceSidebarLandings
