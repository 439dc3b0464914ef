#pragma once

#include <optional>

#include "Panes/PaneRect.h"
#include "Panes/SplitDirection.h"

namespace kelvra {

// Which part of a target pane a dragged pane is over: one of its sides (the dragged pane goes
// beside it there) or its centre (the two panes swap places).
class PaneDropZone final {
public:
    static PaneDropZone edge(SplitDirection direction) { return PaneDropZone(direction); }
    static PaneDropZone center() { return PaneDropZone(std::nullopt); }

    bool isCenter() const { return !m_edge; }
    // The side for an edge zone; none for the centre.
    std::optional<SplitDirection> edgeDirection() const { return m_edge; }

    // The zone under `point` in the target pane's `frame`. `favoring` is the zone shown for this
    // pane right now: it gets a `bias`-point advantage so the highlight does not flicker between
    // neighbouring zones.
    static PaneDropZone resolve(PanePoint point, const PaneRect& frame, std::optional<PaneDropZone> favoring,
                                double bias);

    // The part of `frame` the zone covers: a half for a side, the whole frame for the centre.
    PaneRect highlightRect(const PaneRect& frame) const;

    bool operator==(const PaneDropZone&) const = default;

    // Panes narrower or lower than twice these offer no side zones along that axis.
    static constexpr double minimumHalfWidthForSides = 120;
    static constexpr double minimumHalfHeightForSides = 90;

private:
    explicit PaneDropZone(std::optional<SplitDirection> edge) : m_edge(edge) {}

    std::optional<SplitDirection> m_edge;
};

} // namespace kelvra
