#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvra {

// A stretch of text counted in UTF-16 code units (the unit of QString and of the views that draw
// block text).
struct TerminalFindRange final {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TerminalFindRange&) const = default;
};

// An inclusive range of character positions (grapheme clusters), as grid columns are counted.
struct TerminalColumnSpan final {
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const TerminalColumnSpan&) const = default;
};

// The plain-text matcher of find in pane and of project search: literal, optionally
// case-insensitive, non-overlapping, left to right. No canonical equivalence and no diacritic or
// width folding: a precomposed letter does not match the same letter with a combining mark.
namespace TerminalFindLogic {

std::vector<TerminalFindRange> ranges(const QString& query, const QString& text, bool caseSensitive);
// The same for UTF-8 texts; the ranges still count UTF-16 code units.
std::vector<TerminalFindRange> ranges(std::string_view query, std::string_view text, bool caseSensitive);
// The same occurrences as character positions of a UTF-8 row text; an occurrence that starts or
// ends inside a character is dropped.
std::vector<TerminalColumnSpan> columnSpans(std::string_view query, std::string_view text, bool caseSensitive);

} // namespace TerminalFindLogic
} // namespace kelvra
