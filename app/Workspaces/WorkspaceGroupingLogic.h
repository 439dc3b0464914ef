#pragma once

#include <optional>
#include <vector>

#include "core/Uuid.h"

namespace kelvra {

// The editing gestures on the workspace order. Order and group membership are one list, the
// workspaces in order with their optional group; each gesture returns the list after it, or none
// when it would change nothing or cannot apply, so menus and drop targets ask first and offer a
// step only when a list comes back. The application model applies a returned list in one step.
//
// In every returned list each group's members stand together (its block sits where its first
// member stood). A display unit is one ungrouped workspace or one group's whole block.
namespace WorkspaceGroupingLogic {

struct Entry final {
    Uuid id; // the workspace
    std::optional<Uuid> groupID;

    bool operator==(const Entry&) const = default;
};

enum class Placement { before, after };

using Entries = std::vector<Entry>;
using Unit = std::vector<Entry>;

// Each group gathered at its first member; a repeated workspace id keeps its first entry.
Entries normalized(const Entries& entries);
// The list split into units, in the order of their first entries.
std::vector<Unit> displayUnits(const Entries& entries);

// The dragged workspace before or after the target, in the target's group (or none).
std::optional<Entries> insert(const Entries& entries, const Uuid& draggedID, const Uuid& targetID,
                              Placement placement);
// The group's block before or after the unit holding the target workspace (a target in another
// group stands for that group's whole block).
std::optional<Entries> moveGroup(const Entries& entries, const Uuid& groupID, const Uuid& besideUnitOf,
                                 Placement placement);
// The group's block swapped with the unit `delta` places away.
std::optional<Entries> moveGroup(const Entries& entries, const Uuid& groupID, int delta);
// The dragged workspace as the group's last member.
std::optional<Entries> drop(const Entries& entries, const Uuid& draggedID, const Uuid& ontoGroupID);
// The workspace out of any group, at the very end.
std::optional<Entries> moveToEndUngrouped(const Entries& entries, const Uuid& tabID);
// The workspace out of its group, just below what remains of the group (at the very end when
// nothing remains).
std::optional<Entries> removeFromGroup(const Entries& entries, const Uuid& tabID);
// An ungrouped workspace swapped with the unit `delta` places away; a grouped one with the member
// `delta` places away inside its group, which it never leaves this way.
std::optional<Entries> move(const Entries& entries, const Uuid& tabID, int delta);

} // namespace WorkspaceGroupingLogic
} // namespace kelvra
