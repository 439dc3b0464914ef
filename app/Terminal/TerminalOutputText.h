#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/StyledText.h"

namespace kelvra {

// A grid cell: row (absolute or viewport, as the holder says) and column. Ordered by row, then
// column.
struct GridPoint final {
    std::int64_t row = 0;
    std::int64_t col = 0;

    bool operator==(const GridPoint&) const = default;
    auto operator<=>(const GridPoint&) const = default;
};

// A selection on the grid from where it was started (anchor) to where it was dragged (head).
struct GridSelection final {
    GridPoint anchor;
    GridPoint head;

    bool operator==(const GridSelection&) const = default;

    GridPoint start() const { return anchor < head ? anchor : head; }
    GridPoint end() const { return anchor < head ? head : anchor; }
};

// The text a grid selection covers, for copying.
namespace GridSelectionText {

// `lines` are row texts indexed by the selection's row numbers. Columns count grapheme clusters;
// each row loses its trailing spaces and tabs; rows are joined with LF (a wrapped row is not
// joined to the next). None when there are no lines or the selection lies outside them.
std::optional<std::string> extract(const std::vector<std::string>& lines, const GridSelection& selection);

} // namespace GridSelectionText

// Plain-text forms of terminal output, as the session's text extractions build them.
namespace TerminalOutputText {

// The concatenated texts of each line's runs.
std::vector<std::string> plainTexts(const std::vector<StyledLine>& lines);
// The last `lastLines` texts (all without a count, or when there are fewer) joined with LF.
std::string joinLast(const std::vector<std::string>& texts, std::optional<std::int64_t> lastLines);
// The text without the run of spaces at its end (other white space stays).
std::string_view withoutTrailingSpaces(std::string_view text);

} // namespace TerminalOutputText
} // namespace kelvra
