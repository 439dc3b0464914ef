#include "Terminal/BlockRecorder.h"

#include <algorithm>
#include <iterator>

namespace kelvra {

namespace {

// The cells of an ASCII run, one per byte, for appending them to a line in one insert.
struct AsciiCellIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = PackedCell;
    using difference_type = std::ptrdiff_t;
    using pointer = const PackedCell*;
    using reference = PackedCell;

    const char* at = nullptr;
    std::uint32_t style = 0;

    PackedCell operator*() const { return {static_cast<unsigned char>(*at), style}; }
    AsciiCellIterator& operator++() {
        ++at;
        return *this;
    }
    AsciiCellIterator operator++(int) {
        AsciiCellIterator before = *this;
        ++at;
        return before;
    }
    bool operator==(const AsciiCellIterator& other) const { return at == other.at; }
};

} // namespace

BlockRecorder::BlockRecorder(std::int64_t maxLines) : m_maxLines(std::max<std::int64_t>(maxLines, 1)) {
    m_lines.emplace_back();
}

void BlockRecorder::handle(const AnsiToken& token) { m_pen.dispatch(token, *this); }

void BlockRecorder::handleControl(std::uint8_t control) {
    switch (control) {
    case 8:
        if (m_cursorCol > 0)
            --m_cursorCol;
        break;
    case 9: {
        markChanged(m_cursorRow);
        const std::int64_t stop = (m_cursorCol / 8 + 1) * 8;
        const PackedCell space{' ', m_pen.styleId()};
        for (MutableLine& line = current(); m_cursorCol < stop; ++m_cursorCol)
            write(line, space, m_cursorCol);
        break;
    }
    case 10:
        lineFeed();
        break;
    case 13:
        m_cursorCol = 0;
        break;
    default:
        break;
    }
}

void BlockRecorder::writeText(std::string_view text) {
    // The cell a leading mark joins is on this row too: every token in between resets it.
    markChanged(m_cursorRow);
    const std::uint32_t style = m_pen.styleId();
    text = m_pen.joinLeadingMarks(text, [this](std::int64_t row, std::int64_t column) -> PackedCell& {
        MutableLine& line = m_lines[std::size_t(row)];
        line.changed();
        return line.cells[std::size_t(column)];
    });
    if (text.empty()) {
        compactIfNeeded();
        return;
    }
    MutableLine& line = current();
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t asciiEnd = Grapheme::asciiRunEnd(text, i); asciiEnd > i) {
            writeAsciiRun(line, text.substr(i, asciiEnd - i), style);
            i = asciiEnd;
            continue;
        }
        const std::size_t end = Grapheme::clusterEnd(text, i);
        write(line, {m_pen.table().glyph(text, i, end), style}, m_cursorCol);
        ++m_cursorCol;
        i = end;
    }
    m_pen.wrote(m_cursorRow, m_cursorCol - 1);
    compactIfNeeded();
}

void BlockRecorder::writeAsciiRun(MutableLine& line, std::string_view run, std::uint32_t style) {
    line.changed();
    line.emptiedByErase = false;
    std::vector<PackedCell>& cells = line.cells;
    const auto col = std::size_t(m_cursorCol);
    if (col > cells.size())
        cells.resize(col, PackedCell{' ', TerminalCellTable::kPlainStyle});
    const std::size_t overwritten = std::min(cells.size() - col, run.size());
    TerminalCellTable::fillAscii(cells.data() + col, run.substr(0, overwritten), style);
    if (overwritten < run.size()) {
        // Appended cells are built in place, each written once.
        const std::string_view tail = run.substr(overwritten);
        cells.insert(cells.end(), AsciiCellIterator{tail.data(), style}, AsciiCellIterator{tail.data() + tail.size(), style});
    }
    m_cursorCol += std::int64_t(run.size());
}

void BlockRecorder::compactIfNeeded() {
    m_pen.compactIfNeeded([this](auto&& visit) {
        for (MutableLine& line : m_lines)
            for (PackedCell& cell : line.cells)
                visit(cell);
    });
}

void BlockRecorder::write(MutableLine& line, PackedCell cell, std::int64_t column) {
    line.changed();
    line.emptiedByErase = false;
    const auto col = std::size_t(column);
    if (col == line.cells.size()) {
        line.cells.push_back(cell);
        return;
    }
    if (col < line.cells.size()) {
        line.cells[col] = cell;
        return;
    }
    line.cells.resize(col, PackedCell{' ', TerminalCellTable::kPlainStyle});
    line.cells.push_back(cell);
}

void BlockRecorder::truncate(MutableLine& line, std::int64_t column) {
    if (std::size_t(column) >= line.cells.size())
        return;
    line.changed();
    line.cells.resize(std::size_t(column));
    if (line.cells.empty())
        line.emptiedByErase = true;
}

void BlockRecorder::blank(MutableLine& line, std::int64_t column) {
    if (line.cells.empty())
        return;
    line.changed();
    const std::size_t end = std::min(line.cells.size(), std::size_t(column) + 1);
    TerminalCellTable::fill(line.cells.data(), end, PackedCell{' ', TerminalCellTable::kPlainStyle});
}

void BlockRecorder::clear(MutableLine& line) {
    line.changed();
    if (!line.cells.empty())
        line.emptiedByErase = true;
    line.cells.clear();
}

void BlockRecorder::lineFeed() {
    // The line the cursor leaves is usually done: its styled form is built now, within the turn
    // that parsed it, rather than with thousands of others in the publication that hands it out.
    if (MutableLine& left = current(); !left.cached && !left.id)
        left.cached = buildStyledLine(left);
    ++m_cursorRow;
    if (m_cursorRow == std::int64_t(m_lines.size())) {
        if (std::int64_t(m_lines.size()) >= m_maxLines) {
            // At the cap the oldest line leaves as the new one comes: its cell storage is reused,
            // so a long-running command does not allocate per line.
            MutableLine recycled = std::move(m_lines.front());
            m_lines.pop_front();
            ++m_truncatedLineCount;
            --m_cursorRow;
            linesDropped(1);
            if (recycled.cells.capacity() > kRecycledCellCapacity)
                recycled.cells = {};
            recycled.cells.clear();
            recycled.changed();
            recycled.emptiedByErase = false;
            m_lines.push_back(std::move(recycled));
        } else {
            m_lines.emplace_back();
        }
    }
    const std::int64_t excess = std::int64_t(m_lines.size()) - m_maxLines;
    if (excess > 0) {
        m_lines.erase(m_lines.begin(), m_lines.begin() + excess);
        m_truncatedLineCount += excess;
        m_cursorRow -= excess;
        linesDropped(std::size_t(excess));
    }
    markChanged(m_cursorRow);
    m_cursorCol = 0;
}

void BlockRecorder::handleCsi(const AnsiToken& token) {
    if (token.isPrivate || !token.intermediates.empty())
        return;
    // Erases change the cursor row and what follows it; cursor-down adds lines after it.
    if (token.final == 'K' || token.final == 'J' || token.final == 'B')
        markChanged(m_cursorRow);
    applyCsi(token);
    if (token.final == 'J')
        markChanged(m_cursorRow);
}

void BlockRecorder::applyCsi(const AnsiToken& token) {
    const std::int64_t first = token.param(0);
    const std::int64_t n = token.count();
    switch (token.final) {
    case 'm':
        m_pen.applySGR(token);
        break;
    case 'K':
        if (first == 0)
            truncate(current(), m_cursorCol);
        else if (first == 1)
            blank(current(), m_cursorCol);
        else if (first == 2)
            clear(current());
        break;
    case 'J':
        if (first == 2) {
            m_lines.clear();
            m_lines.emplace_back();
            m_cursorRow = 0;
            m_cursorCol = 0;
        } else if (first == 0) {
            truncate(current(), m_cursorCol);
            m_lines.erase(m_lines.begin() + m_cursorRow + 1, m_lines.end());
        }
        break;
    case 'A':
        m_cursorRow = std::max<std::int64_t>(0, m_cursorRow - n);
        break;
    case 'B': {
        // Lines added by cursor-down stay within the line cap.
        const std::int64_t room = std::max<std::int64_t>(std::max<std::int64_t>(m_maxLines, lineCount()) - 1 - m_cursorRow, 0);
        const std::int64_t down = std::min(n, room);
        while (m_cursorRow + down >= lineCount())
            m_lines.emplace_back();
        m_cursorRow += down;
        break;
    }
    case 'C':
        if (m_cursorCol < kMaxMoveColumn)
            m_cursorCol = std::min(m_cursorCol + std::min(n, kMaxMoveColumn), kMaxMoveColumn);
        break;
    case 'D':
        m_cursorCol = std::max<std::int64_t>(0, m_cursorCol - n);
        break;
    case 'G':
        m_cursorCol = std::min(token.index(0), kMaxMoveColumn);
        break;
    case 'H':
    case 'f':
        m_cursorRow = std::min(token.index(0), lineCount() - 1);
        m_cursorCol = std::min(token.index(1), kMaxMoveColumn);
        break;
    default:
        break;
    }
}

const StyledLine& BlockRecorder::styledLine(MutableLine& line) {
    if (line.cached)
        return *line.cached;
    line.cached = buildStyledLine(line);
    return *line.cached;
}

std::vector<StyledLine> BlockRecorder::snapshot() {
    std::vector<StyledLine> lines;
    lines.reserve(m_lines.size());
    for (MutableLine& line : m_lines)
        lines.push_back(styledLine(line));
    if (!lines.empty() && lines.back().isEmpty() && !m_lines.back().emptiedByErase)
        lines.pop_back();
    return lines;
}

StyledLine BlockRecorder::buildStyledLine(MutableLine& line) const {
    StyledLine styled = m_pen.table().styledLine(line.cells);
    // A line handed out before and unchanged since keeps the identifier it went out with.
    if (line.id)
        styled.id = *line.id;
    else
        line.id = styled.id;
    return styled;
}

void BlockRecorder::updateSnapshot(std::deque<StyledLine>& lines) {
    // Lines dropped at the cap since the last update leave the front.
    const auto dropped = std::size_t(std::clamp<std::int64_t>(m_truncatedLineCount - m_updatedSnapshotTruncated, 0,
                                                              std::int64_t(lines.size())));
    const std::size_t expected = m_updatedSnapshotSize - std::min(m_updatedSnapshotSize, dropped);
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(dropped));
    if (lines.size() > m_lines.size())
        lines.erase(lines.begin() + std::ptrdiff_t(m_lines.size()), lines.end());
    // Lines before the first changed one are as the last update left them; a vector of another
    // length than that update left is not the one it filled, and is checked whole.
    const std::size_t from = lines.size() == expected ? std::min(m_changedFrom, lines.size()) : 0;
    for (std::size_t i = from; i < m_lines.size(); ++i) {
        MutableLine& line = m_lines[i];
        if (i < lines.size() && line.id && lines[i].id == *line.id)
            continue;
        // The vector takes the line's styled form: the recorder keeps only its identifier, and
        // builds it again with that one if asked later.
        StyledLine current = line.cached ? std::move(*line.cached) : buildStyledLine(line);
        line.cached.reset();
        if (i == lines.size())
            lines.push_back(std::move(current));
        else
            lines[i] = std::move(current);
    }
    if (!lines.empty() && lines.back().isEmpty() && !m_lines.back().emptiedByErase)
        lines.pop_back();
    m_updatedSnapshotTruncated = m_truncatedLineCount;
    m_updatedSnapshotSize = lines.size();
    m_changedFrom = kNothingChanged;
}

template <typename Lines> std::size_t BlockRecorder::finalLineCount(const Lines& lines) const {
    std::size_t kept = lines.size();
    while (kept > 0 && lines[kept - 1].isEmpty() && m_lines[kept - 1].emptiedByErase)
        --kept;
    if (kept > 0 && lines[kept - 1].isEmpty())
        --kept;
    return kept;
}

std::vector<StyledLine> BlockRecorder::finalSnapshot() {
    std::vector<StyledLine> lines;
    lines.reserve(m_lines.size());
    for (MutableLine& line : m_lines)
        lines.push_back(styledLine(line));
    lines.resize(finalLineCount(lines));
    return lines;
}

void BlockRecorder::updateFinalSnapshot(std::deque<StyledLine>& lines) {
    updateSnapshot(lines);
    // The live snapshot already left out an empty last line that no erase emptied, which is the
    // one line the final form drops in that case.
    if (lines.size() == m_lines.size())
        lines.resize(finalLineCount(lines));
}

} // namespace kelvra
