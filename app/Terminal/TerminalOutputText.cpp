#include "Terminal/TerminalOutputText.h"

#include "Terminal/Grapheme.h"

#include <algorithm>

namespace kelvra {

namespace GridSelectionText {

std::optional<std::string> extract(const std::vector<std::string>& lines, const GridSelection& selection) {
    if (lines.empty())
        return std::nullopt;
    const GridPoint start = selection.start();
    const GridPoint end = selection.end();
    const auto count = std::int64_t(lines.size());
    if (end.row < 0 || start.row >= count)
        return std::nullopt;

    std::string out;
    const std::int64_t firstRow = std::max<std::int64_t>(start.row, 0);
    const std::int64_t lastRow = std::min(end.row, count - 1);
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        if (row > firstRow)
            out.push_back('\n');
        const std::string& line = lines[std::size_t(row)];
        std::vector<std::size_t> clusterStarts;
        for (std::size_t pos = 0; pos < line.size(); pos = Grapheme::clusterEnd(line, pos))
            clusterStarts.push_back(pos);
        const auto n = std::int64_t(clusterStarts.size());
        const std::int64_t last = (row == end.row && end.col <= n - 1) ? end.col : n - 1;
        const std::int64_t first = row == start.row ? std::max<std::int64_t>(start.col, 0) : 0;
        if (last < first || first >= n)
            continue;
        const std::size_t from = clusterStarts[std::size_t(first)];
        const std::size_t to = last + 1 < n ? clusterStarts[std::size_t(last + 1)] : line.size();
        std::string_view piece(line.data() + from, to - from);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        out.append(piece);
    }
    return out;
}

} // namespace GridSelectionText

namespace TerminalOutputText {

std::vector<std::string> plainTexts(const std::vector<StyledLine>& lines) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const StyledLine& line : lines)
        texts.push_back(line.plainText());
    return texts;
}

std::string joinLast(const std::vector<std::string>& texts, std::optional<std::int64_t> lastLines) {
    std::size_t first = 0;
    if (lastLines) {
        const auto wanted = std::size_t(std::max<std::int64_t>(*lastLines, 0));
        if (wanted < texts.size())
            first = texts.size() - wanted;
    }
    std::string out;
    for (std::size_t i = first; i < texts.size(); ++i) {
        if (i > first)
            out.push_back('\n');
        out.append(texts[i]);
    }
    return out;
}

std::string_view withoutTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace TerminalOutputText
} // namespace kelvra
