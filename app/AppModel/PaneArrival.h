#pragma once

#include "Theme/Color.h"
#include "core/Uuid.h"

namespace kelvra {

// A glow on a pane that has just appeared beside another. The application model keeps the newest
// mark of each pane for a moment; the id tells a mark from a later one of the same pane.
struct PaneArrival final {
    Uuid id;
    Uuid paneID;
    Color color;

    bool operator==(const PaneArrival&) const = default;
};

} // namespace kelvra
