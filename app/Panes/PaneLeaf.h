#pragma once

#include <optional>
#include <string>

#include "Panes/PaneKind.h"
#include "core/Uuid.h"

namespace kelvra {

// One pane of a split tree. Its id is the pane id that sessions, per-pane models, scrollback files,
// agent trackers and notifications are keyed by, so moving or swapping a pane keeps the record whole.
struct PaneLeaf {
    Uuid id;
    PaneKind kind = PaneKind::terminal;
    std::optional<std::string> customTitle;

    bool operator==(const PaneLeaf&) const = default;
};

} // namespace kelvra
