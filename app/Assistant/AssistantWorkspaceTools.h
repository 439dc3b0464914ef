#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "Panes/PaneRect.h"
#include "core/Uuid.h"

namespace kelvra {

// The copilot's tools over the window's layout. For now only the choice of the pane to split when
// a pane is added to a pane tab, which the crew's worker panes use as well. Pure; any thread.
class AssistantWorkspaceTools final {
public:
    AssistantWorkspaceTools() = delete;

    // Where to split the next added pane.
    struct SplitTarget {
        Uuid paneID;
        bool preferHorizontal = false; // side by side, the new pane on the right; else below
        bool operator==(const SplitTarget&) const = default;
    };

    // The pane of `order` with the largest frame; a tie goes to the earlier pane, so a grid fills
    // evenly. A pane at least as wide as tall is split side by side. None when no pane of `order`
    // has a frame.
    static std::optional<SplitTarget> largestLeafTarget(const std::unordered_map<Uuid, PaneRect>& frames,
                                                        const std::vector<Uuid>& order);
};

} // namespace kelvra
