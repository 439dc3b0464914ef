#pragma once

#include <array>

#include "Panes/SplitAxis.h"

namespace kelvra {

// The side of a pane (or of the whole pane area) at which something is placed when splitting,
// moving or docking.
enum class SplitDirection {
    left,
    right,
    up,
    down,
};

inline constexpr std::array<SplitDirection, 4> allSplitDirections{SplitDirection::left, SplitDirection::right,
                                                                  SplitDirection::up, SplitDirection::down};

constexpr SplitAxis axisOf(SplitDirection direction) {
    return direction == SplitDirection::left || direction == SplitDirection::right ? SplitAxis::horizontal
                                                                                   : SplitAxis::vertical;
}

// Right and down put the new node after the target (to its right, below it); left and up before it.
constexpr bool insertsAfter(SplitDirection direction) {
    return direction == SplitDirection::right || direction == SplitDirection::down;
}

} // namespace kelvra
