#pragma once

#include <QPointF>

#include <optional>

#include "Panes/PaneTabReorder.h"

namespace kelvra {

// The press and drag of one pane-tab cell, in the coordinates of the scrolling row (never the
// cell's own, which move with the drag). A press becomes a drag once the pointer has gone 5
// points from it; until then it is still a click. Owned by the tab strip, one at a time.
class PaneTabDragGesture final {
public:
    static constexpr double minimumDistance = 5;

    // A press on the cell of pane tab `id`, drawn at `index`.
    void press(const Uuid& id, int index, QPointF rowPoint);
    // Follows the pointer; true when the drag state changed.
    bool move(QPointF rowPoint, double tabWidth, int count);
    // Ends the press. Gives the final drag value when the press had become a drag, none for a click.
    std::optional<PaneTabReorder> release(QPointF rowPoint, double tabWidth, int count);
    // Drops the press or drag without a result.
    void cancel();

    bool isPressed() const { return m_pressed; }
    // The drag in progress; none while no tab is dragged.
    const std::optional<PaneTabReorder>& reorder() const { return m_reorder; }

private:
    PaneTabReorder valueAt(QPointF rowPoint, double tabWidth, int count) const;

    bool m_pressed = false;
    Uuid m_id;
    int m_index = 0;
    QPointF m_start;
    std::optional<PaneTabReorder> m_reorder;
};

} // namespace kelvra
