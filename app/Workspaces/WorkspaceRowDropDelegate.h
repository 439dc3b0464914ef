#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Workspaces/WorkspaceSidebarDrag.h"

namespace kelvra {

// The drop target of one sidebar row (or of the zone below the rows): turns the pointer into a
// landing through the panel's resolver, keeps the indicator steady while the pointer crosses rows,
// and performs a drop. The cards panel makes one per row; WorkspaceRowDropTarget feeds it the row's
// drag events. Positions are vertical offsets within the row, in the units of rowHeight.
class WorkspaceRowDropDelegate final {
public:
    using Item = WorkspaceSidebarDrag::Item;
    using Landing = WorkspaceSidebarDrag::Landing;
    using Placement = WorkspaceGroupingLogic::Placement;
    // The landing this row offers for the item at a placement; none refuses the drop here.
    using Resolve = std::function<std::optional<Landing>(const Item&, Placement)>;
    // Carries out a dropped landing's action on the model.
    using Perform = std::function<void(const Item&, const Landing::Action&)>;

    // What the row tells the pointer while the drag moves over it.
    enum class Proposal { move, forbidden };

    WorkspaceRowDropDelegate(WorkspaceSidebarDrag& drag, std::string rowID, double rowHeight, Resolve resolve,
                             Perform perform);

    void entered(double position) { update(position); }
    Proposal updated(double position);
    // Clears the landing only when this row owns it: a late exit must not wipe the indicator the
    // next row's entry already set.
    void exited();
    // Clears the drag state, then acts on the landing computed afresh at the drop position: when
    // the text payload decodes to the remembered item, posts the action to the event loop (so it
    // never runs inside the drop; the panel animates the resulting change of its rows with the
    // structural spring) and returns true. Returns false, and does nothing more, without a landing,
    // an item or a payload, or for a payload of anything else, so the drag's source never takes a
    // foreign text as moved away.
    bool perform(double position, const std::optional<std::string>& payload);

private:
    // Before the middle of the row; the middle itself, and a position that is no number, is after.
    static Placement placement(double position, double rowHeight);
    // The landing for the dragged item at a position; none without an item.
    std::optional<Landing> landing(double position) const;
    void update(double position);

    WorkspaceSidebarDrag* m_drag;
    std::string m_rowID;
    double m_rowHeight;
    Resolve m_resolve;
    Perform m_perform;
};

} // namespace kelvra
