#include "Terminal/GridSelectionSpans.h"

#include "Terminal/Grapheme.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace kelvra {

std::optional<GridColumnRange> columnSpan(const GridSelection& selection, std::int64_t row, std::int64_t columns) {
    const GridPoint start = selection.start();
    const GridPoint end = selection.end();
    if (row < start.row || row > end.row)
        return std::nullopt;
    const std::int64_t lower = row == start.row ? start.col : 0;
    const std::int64_t upper = row == end.row ? end.col : columns - 1;
    if (upper < lower || lower >= columns)
        return std::nullopt;
    return GridColumnRange{lower, std::min(upper, columns - 1)};
}

namespace GridSelectionText {

namespace {

enum class CharacterClass { word, space, other };

CharacterClass classify(std::string_view cluster) {
    std::size_t length = 0;
    const char32_t first = Grapheme::decode(cluster, 0, length);
    if (u_isalpha(UChar32(first)) || u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC)
        || (u_charType(UChar32(first)) >= U_DECIMAL_DIGIT_NUMBER && u_charType(UChar32(first)) <= U_OTHER_NUMBER)
        || (first < 0x80 && std::string_view("_-./~+@#$%").find(char(first)) != std::string_view::npos))
        return CharacterClass::word;
    if (u_isUWhiteSpace(UChar32(first)))
        return CharacterClass::space;
    return CharacterClass::other;
}

} // namespace

std::optional<GridColumnRange> wordSpan(std::string_view line, std::int64_t column) {
    std::vector<std::string_view> characters;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t end = Grapheme::clusterEnd(line, pos);
        characters.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    if (column < 0 || column >= std::int64_t(characters.size()))
        return std::nullopt;
    const CharacterClass kind = classify(characters[std::size_t(column)]);
    if (kind == CharacterClass::other)
        return GridColumnRange{column, column};
    std::int64_t lower = column;
    std::int64_t upper = column;
    while (lower > 0 && classify(characters[std::size_t(lower - 1)]) == kind)
        --lower;
    while (upper + 1 < std::int64_t(characters.size()) && classify(characters[std::size_t(upper + 1)]) == kind)
        ++upper;
    return GridColumnRange{lower, upper};
}

} // namespace GridSelectionText
} // namespace kelvra
