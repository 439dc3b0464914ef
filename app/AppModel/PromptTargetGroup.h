#pragma once

#include <string>
#include <vector>

#include "AppModel/PromptTargetChoice.h"
#include "core/Uuid.h"

namespace kelvra {

// The terminal panes of one workspace in the prompt improver's target picker; only formed when it
// has at least one. Identified by the workspace.
struct PromptTargetGroup final {
    Uuid id; // the workspace's
    std::string title;
    bool isActiveWorkspace = false;
    std::vector<PromptTargetChoice> targets; // in the workspace's leaf order

    bool operator==(const PromptTargetGroup&) const = default;
};

} // namespace kelvra
