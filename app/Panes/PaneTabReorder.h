#pragma once

#include "core/Uuid.h"

namespace kelvra {

// One drag of a pane tab sideways in the pane-tab strip, held as the strip's gesture state. Every
// cell's position during the drag is computed from it; the model changes only at the drop, when the
// strip moves the dragged tab before the tab that sits at destination().
struct PaneTabReorder {
    Uuid id;                // the dragged pane tab
    int source = 0;         // its index when its cell was drawn
    double translation = 0; // points from where the drag began; positive towards the end of the row
    double width = 0;       // the tab width now (never below 88, so always a usable divisor)
    int count = 0;          // the number of pane tabs now

    bool operator==(const PaneTabReorder&) const = default;

    // The index the dragged tab would land at: whole tab widths dragged, half a width counting as one.
    int destination() const;
    // Horizontal offset of the cell at `index` during the drag.
    double offset(int index) const;
};

} // namespace kelvra
