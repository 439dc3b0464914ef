#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SidebarViews/WorkspaceSidebarRows.h"
#include "Workspaces/WorkspaceSidebarDrag.h"

namespace kelvra {

class AppModel;

// Where a drag over the workspace list lands, row by row, and what a drop does: the landing rules
// of cards, group headers and the end zone over the grouping gestures, and the drop applied
// through the application model. Pure over the entries and rows they are given, except perform.
namespace WorkspaceSidebarLandings {

using Entries = WorkspaceGroupingLogic::Entries;
using Item = WorkspaceSidebarDrag::Item;
using Landing = WorkspaceSidebarDrag::Landing;
using Placement = WorkspaceGroupingLogic::Placement;

// Over the card of `workspace` (row `rowID`), whose existing group is `group` (none when ungrouped):
// a workspace goes beside it and takes its group; a group goes beside its unit, the line drawn
// above a group's header or under its last visible card.
std::optional<Landing> onCard(const Entries& entries, const std::vector<WorkspaceSidebarRow>& rows,
                              const Uuid& workspace, const std::optional<Uuid>& group, const std::string& rowID,
                              const Item& item, Placement placement);
// Over the header of `group`: a workspace joins it as its last member; another group lands
// beside its block, only before it while it is open.
std::optional<Landing> onHeader(const Entries& entries, const WorkspaceGroup& group, const std::string& rowID,
                                const Item& item, Placement placement);
// Below the rows: a workspace goes last, ungrouped; a group goes after everything else.
std::optional<Landing> atEnd(const Entries& entries, const std::vector<WorkspaceSidebarRow>& rows, const Item& item);

// Applies a dropped landing's action to the model, computed again on the entries of the moment.
void perform(AppModel& app, const Landing::Action& action, const Item& item);

} // namespace WorkspaceSidebarLandings
} // namespace kelvra
