#include "Terminal/TerminalLinkGrid.h"

#include "Terminal/Grapheme.h"
#include "Terminal/TerminalLinkDetector.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>

namespace kelvra {

bool GridLink::covers(const GridPoint& cell) const {
    return std::any_of(segments.begin(), segments.end(), [&](const Segment& segment) {
        return segment.row == cell.row && cell.col >= segment.firstColumn && cell.col <= segment.lastColumn;
    });
}

namespace GridLinkDetector {

namespace {

// A row cut or padded to exactly `columns` cells, each one grapheme cluster.
struct RowCells {
    std::string text;
    bool lastCellIsSpace = true;
};

RowCells rowCells(const std::string& line, std::int64_t columns) {
    RowCells cells;
    std::int64_t count = 0;
    std::size_t pos = 0;
    std::size_t lastStart = 0;
    while (pos < line.size() && count < columns) {
        lastStart = pos;
        pos = Grapheme::clusterEnd(line, pos);
        ++count;
    }
    cells.text = line.substr(0, pos);
    if (count < columns) {
        cells.text.append(std::size_t(columns - count), ' ');
        return cells;
    }
    std::size_t length = 0;
    const char32_t first = Grapheme::decode(line, lastStart, length);
    cells.lastCellIsSpace = u_isUWhiteSpace(UChar32(first));
    return cells;
}

} // namespace

std::optional<GridLink> link(const GridPoint& point, std::int64_t rows, std::int64_t columns,
                             const std::function<std::string(std::int64_t row)>& lineAt) {
    if (point.row < 0 || point.row >= rows || columns < 1 || !lineAt)
        return std::nullopt;
    std::map<std::int64_t, RowCells> cache;
    const auto cellsOf = [&](std::int64_t row) -> const RowCells& {
        auto found = cache.find(row);
        if (found == cache.end())
            found = cache.emplace(row, rowCells(lineAt(row), columns)).first;
        return found->second;
    };

    std::int64_t top = point.row;
    while (top > 0 && point.row - top < maxJoinedRows && !cellsOf(top - 1).lastCellIsSpace)
        --top;
    std::int64_t bottom = point.row;
    while (bottom + 1 < rows && bottom - point.row < maxJoinedRows && !cellsOf(bottom).lastCellIsSpace)
        ++bottom;

    std::string joined;
    for (std::int64_t row = top; row <= bottom; ++row)
        joined += cellsOf(row).text;
    const std::int64_t position = (point.row - top) * columns + point.col;
    const std::optional<TerminalLinkMatch> match = TerminalLinkDetector::link(joined, position);
    if (!match)
        return std::nullopt;

    GridLink result{match->url, {}};
    std::int64_t lower = match->begin;
    const std::int64_t upper = match->end;
    while (true) {
        const std::int64_t k = lower / columns;
        result.segments.push_back({top + k, lower - k * columns, std::min(upper, (k + 1) * columns) - 1 - k * columns});
        if ((k + 1) * columns >= upper)
            break;
        lower = (k + 1) * columns;
    }
    return result;
}

} // namespace GridLinkDetector
} // namespace kelvra
