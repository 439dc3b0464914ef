#include "Panes/PaneDropZone.h"

#include <utility>
#include <vector>

namespace kelvra {

PaneDropZone PaneDropZone::resolve(PanePoint point, const PaneRect& frame,
                                   std::optional<PaneDropZone> favoring, double bias) {
    PaneRect centerRegion = frame.insetBy(frame.width / 4, frame.height / 4);
    if (favoring)
        centerRegion =
            favoring->isCenter() ? centerRegion.insetBy(-bias, -bias) : centerRegion.insetBy(bias, bias);
    if (centerRegion.contains(point))
        return center();

    std::vector<std::pair<SplitDirection, double>> sides;
    if (frame.width / 2 >= minimumHalfWidthForSides) {
        sides.emplace_back(SplitDirection::left, point.x - frame.minX());
        sides.emplace_back(SplitDirection::right, frame.maxX() - point.x);
    }
    if (frame.height / 2 >= minimumHalfHeightForSides) {
        sides.emplace_back(SplitDirection::up, point.y - frame.minY());
        sides.emplace_back(SplitDirection::down, frame.maxY() - point.y);
    }
    if (sides.empty())
        return center();

    std::optional<std::pair<SplitDirection, double>> best;
    for (auto [direction, distance] : sides) {
        if (favoring && *favoring == edge(direction))
            distance -= bias;
        // Strictly nearer only: ties keep the earlier side of left, right, up, down.
        if (!best || distance < best->second)
            best = std::make_pair(direction, distance);
    }
    return edge(best->first);
}

PaneRect PaneDropZone::highlightRect(const PaneRect& r) const {
    if (!m_edge)
        return r;
    switch (*m_edge) {
    case SplitDirection::left:
        return {r.minX(), r.minY(), r.width / 2, r.height};
    case SplitDirection::right:
        return {r.midX(), r.minY(), r.width / 2, r.height};
    case SplitDirection::up:
        return {r.minX(), r.minY(), r.width, r.height / 2};
    case SplitDirection::down:
        return {r.minX(), r.midY(), r.width, r.height / 2};
    }
    return r;
}

} // namespace kelvra
