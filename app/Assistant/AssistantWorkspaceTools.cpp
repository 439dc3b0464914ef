#include "Assistant/AssistantWorkspaceTools.h"

namespace kelvra {

std::optional<AssistantWorkspaceTools::SplitTarget>
AssistantWorkspaceTools::largestLeafTarget(const std::unordered_map<Uuid, PaneRect>& frames,
                                           const std::vector<Uuid>& order) {
    const PaneRect* largest = nullptr;
    const Uuid* chosen = nullptr;
    for (const Uuid& pane : order) {
        const auto found = frames.find(pane);
        if (found == frames.end())
            continue;
        const PaneRect& frame = found->second;
        if (!largest || frame.width * frame.height > largest->width * largest->height) {
            largest = &frame;
            chosen = &pane;
        }
    }
    if (!chosen)
        return std::nullopt;
    return SplitTarget{*chosen, largest->width >= largest->height};
}

} // namespace kelvra
