#pragma once

#include <optional>
#include <string>

#include "Agents/CLIAgent.h"
#include "core/Uuid.h"

namespace kelvra {

// One terminal pane in the prompt improver's target picker. Identified by its pane, so a list
// keeps the row while its title or agent changes.
struct PromptTargetChoice final {
    Uuid paneID;
    std::string paneTitle;
    std::optional<CLIAgent> agent; // none for a plain shell or a pane without tracker

    const Uuid& id() const { return paneID; }
    bool operator==(const PromptTargetChoice&) const = default;
};

} // namespace kelvra
