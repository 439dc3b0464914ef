#pragma once

namespace kelvra {

// The columns and rows of a workspace grid.
struct GridDims final {
    int columns = 1;
    int rows = 1;
    bool operator==(const GridDims&) const = default;
};

// The plan a preset launch turns into a workspace. Only the grid arithmetic lives here so far;
// presets, races, swarms and thumbnails all shape their grids with it.
struct PresetLaunchPlan final {
    // The grid for a number of panes: a fixed table up to twelve, a near-square above.
    static GridDims gridDims(int paneCount);
};

} // namespace kelvra
