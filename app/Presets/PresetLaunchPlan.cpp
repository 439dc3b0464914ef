#include "Presets/PresetLaunchPlan.h"

#include <array>
#include <cmath>

namespace kelvra {

GridDims PresetLaunchPlan::gridDims(int paneCount) {
    // Nine and ten panes read better as two wide rows; eleven and twelve as four short ones.
    static constexpr std::array<GridDims, 13> table{{{1, 1},
                                                     {1, 1},
                                                     {2, 1},
                                                     {3, 1},
                                                     {2, 2},
                                                     {3, 2},
                                                     {3, 2},
                                                     {4, 2},
                                                     {4, 2},
                                                     {5, 2},
                                                     {5, 2},
                                                     {3, 4},
                                                     {3, 4}}};
    if (paneCount < 2)
        return {1, 1};
    if (paneCount <= 12)
        return table[static_cast<std::size_t>(paneCount)];
    const int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(paneCount)))));
    return {(paneCount + rows - 1) / rows, rows};
}

std::map<AgentAccountKind, AgentAccountSelection>
PresetLaunchPlan::accountPinsFrom(const std::map<std::string, AgentAccountSelection>& selections) {
    std::map<std::string, std::string> stored;
    for (const auto& [kind, selection] : selections)
        stored.emplace(kind, selection.storedValue());
    return AgentAccountSelection::pins(stored);
}

} // namespace kelvra
