#pragma once

#include "Theme/Color.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// A task travelling to a pane, drawn by the beam overlay while the model keeps it. Several beams,
// even to one pane, live side by side; each is removed by its own id.
struct AssignmentBeam final {
    Uuid id;
    Uuid paneID;
    Color color;
    Date firedAt;

    bool operator==(const AssignmentBeam&) const = default;
};

} // namespace kelvra
