#pragma once

#include "core/Uuid.h"

namespace kelvra {

// Asks the views to open one pane's held-mail popover. `count` grows with every request, so two
// requests for the same pane are never equal and each one is seen.
struct CrewMailReveal final {
    Uuid paneID;
    int count = 0;

    bool operator==(const CrewMailReveal&) const = default;
};

} // namespace kelvra
