#pragma once

#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Terminal/TerminalOutputText.h"

namespace kelvra {

// A link on the character grid, possibly wrapped over several rows.
struct GridLink final {
    struct Segment final {
        std::int64_t row = 0;      // in the numbering of the caller's point and line source
        std::int64_t firstColumn = 0;
        std::int64_t lastColumn = 0; // inclusive

        bool operator==(const Segment&) const = default;
    };

    QUrl url;
    std::vector<Segment> segments; // top row first

    bool operator==(const GridLink&) const = default;
    // Whether the cell lies on one of the link's segments.
    bool covers(const GridPoint& cell) const;
};

// Finds the link under a grid cell, following it across the rows a long line was wrapped over: a
// row whose last cell is not white space continues into the next one. At most 16 rows above and
// below the pointed row are joined, so the work per lookup is bounded whatever the grid's size.
namespace GridLinkDetector {

inline constexpr std::int64_t maxJoinedRows = 16;

std::optional<GridLink> link(const GridPoint& point, std::int64_t rows, std::int64_t columns,
                             const std::function<std::string(std::int64_t row)>& lineAt);

} // namespace GridLinkDetector
} // namespace kelvra
