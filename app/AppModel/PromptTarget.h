#pragma once

#include <string>

#include "core/Uuid.h"

namespace kelvra {

// One terminal pane that text can be sent to, in a flat list (the send menus of review comments,
// browser annotations and pull-request briefs). Computed on demand; names its pane by id only, so
// a consumer looks the pane up again when it acts. Views key lists of targets by paneID.
struct PromptTarget final {
    Uuid paneID;
    std::string label; // workspace title, " · ", pane title
    bool isAgent = false;
};

} // namespace kelvra
