#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Terminal/TerminalOutputText.h"

namespace kelvra {

// An inclusive range of columns (or character positions).
struct GridColumnRange final {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool operator==(const GridColumnRange&) const = default;
};

// The columns of `row` that a selection covers in a grid `columns` wide; none when it covers none
// of them. A selection whose head lies before its anchor covers the same cells as the reversed one.
std::optional<GridColumnRange> columnSpan(const GridSelection& selection, std::int64_t row, std::int64_t columns);

namespace GridSelectionText {

// The run around a character position that a double click selects: word characters (letters,
// numbers and "_-./~+@#$%") or white space; any other character alone. None outside the line.
std::optional<GridColumnRange> wordSpan(std::string_view line, std::int64_t column);

} // namespace GridSelectionText
} // namespace kelvra
