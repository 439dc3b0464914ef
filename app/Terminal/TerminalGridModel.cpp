#include "Terminal/TerminalGridModel.h"

#include <algorithm>

namespace kelvra {

namespace {

constexpr PackedCell kBlank{' ', TerminalCellTable::kPlainStyle};

// DEC special graphics for 0x60-0x7E, as ESC ( 0 selects them (ncurses' line drawing).
constexpr char32_t kLineDrawing[] = {
    U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1',
    U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA',
    U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C',
    U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

std::vector<std::uint32_t> identityRowMap(std::int64_t rows) {
    std::vector<std::uint32_t> map(static_cast<std::size_t>(rows));
    for (std::size_t r = 0; r < map.size(); ++r)
        map[r] = std::uint32_t(r);
    return map;
}

} // namespace

TerminalGridModel::TerminalGridModel(std::int64_t columns, std::int64_t rows)
    : m_columns(std::max<std::int64_t>(columns, 2)), m_rows(std::max<std::int64_t>(rows, 2)),
      m_grid(std::size_t(m_rows), Row(std::size_t(m_columns), kBlank)), m_rowMap(identityRowMap(m_rows)),
      m_scrollBottom(m_rows - 1), m_rowCache(std::size_t(m_rows)) {}

void TerminalGridModel::handle(const AnsiToken& token) {
    if (token.kind == AnsiToken::Kind::osc)
        return; // the session reads OSC strings itself
    if (token.kind == AnsiToken::Kind::csi && (token.intermediates == ">" || token.intermediates == "="))
        return; // queries the session answers
    ++m_generation;
    m_pen.dispatch(token, *this);
}

void TerminalGridModel::handleControl(std::uint8_t control) {
    switch (control) {
    case 8:
        if (m_cursorCol > 0)
            --m_cursorCol;
        m_wrapPending = false;
        break;
    case 9:
        m_cursorCol = std::min((m_cursorCol / 8) * 8 + 8, m_columns - 1);
        break;
    case 10:
    case 11:
    case 12:
        lineFeed();
        break;
    case 13:
        m_cursorCol = 0;
        m_wrapPending = false;
        break;
    default:
        break;
    }
}

void TerminalGridModel::writeText(std::string_view text) {
    text = m_pen.joinLeadingMarks(text, [this](std::int64_t row, std::int64_t column) -> PackedCell& {
        invalidateRow(row);
        return rowAt(row)[std::size_t(column)];
    });
    std::size_t i = 0;
    while (i < text.size()) {
        if (m_charset == Charset::ascii) {
            if (const std::size_t asciiEnd = Grapheme::asciiRunEnd(text, i); asciiEnd > i) {
                writeAsciiRun(text.substr(i, asciiEnd - i));
                i = asciiEnd;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            put(m_charset == Charset::lineDrawing && b >= 0x60 && b <= 0x7E ? kLineDrawing[b - 0x60] : b);
            ++i;
            continue;
        }
        const std::size_t end = Grapheme::clusterEnd(text, i);
        put(m_pen.table().glyph(text, i, end));
        i = end;
    }
    compactIfNeeded();
}

void TerminalGridModel::writeAsciiRun(std::string_view run) {
    const std::uint32_t style = m_pen.styleId();
    std::size_t i = 0;
    while (i < run.size()) {
        if (m_wrapPending) {
            m_wrapPending = false;
            m_cursorCol = 0;
            lineFeed();
        }
        const std::size_t n = std::min(std::size_t(m_columns - m_cursorCol), run.size() - i);
        TerminalCellTable::fillAscii(rowAt(m_cursorRow).data() + m_cursorCol, run.substr(i, n), style);
        invalidateRow(m_cursorRow);
        i += n;
        m_pen.wrote(m_cursorRow, m_cursorCol + std::int64_t(n) - 1);
        if (m_cursorCol + std::int64_t(n) == m_columns) {
            m_cursorCol = m_columns - 1;
            m_wrapPending = true;
        } else {
            m_cursorCol += std::int64_t(n);
        }
    }
}

void TerminalGridModel::put(std::uint32_t glyph) {
    if (m_wrapPending) {
        m_wrapPending = false;
        m_cursorCol = 0;
        lineFeed();
    }
    rowAt(m_cursorRow)[std::size_t(m_cursorCol)] = {glyph, m_pen.styleId()};
    invalidateRow(m_cursorRow);
    m_pen.wrote(m_cursorRow, m_cursorCol);
    if (m_cursorCol + 1 == m_columns)
        m_wrapPending = true;
    else
        ++m_cursorCol;
}

void TerminalGridModel::compactIfNeeded() {
    m_pen.compactIfNeeded([this](auto&& visit) {
        for (Row& row : m_grid)
            for (PackedCell& cell : row)
                visit(cell);
    });
}

void TerminalGridModel::lineFeed() {
    if (m_cursorRow == m_scrollBottom)
        scrollUp(1);
    else if (m_cursorRow < m_rows - 1)
        ++m_cursorRow;
}

void TerminalGridModel::handleEsc(const AnsiToken& token) {
    if (!token.intermediates.empty()) {
        if (token.intermediates == "(" && token.final == '0')
            m_charset = Charset::lineDrawing;
        else if (token.intermediates == "(" && token.final == 'B')
            m_charset = Charset::ascii;
        return;
    }
    switch (token.final) {
    case '7':
        m_savedCursor = {m_cursorRow, m_cursorCol};
        break;
    case '8':
        // The grid may have shrunk since the save.
        m_cursorRow = std::min(m_savedCursor.first, m_rows - 1);
        m_cursorCol = std::min(m_savedCursor.second, m_columns - 1);
        m_wrapPending = false;
        break;
    case 'M':
        if (m_cursorRow == m_scrollTop)
            scrollDown(1);
        else if (m_cursorRow > 0)
            --m_cursorRow;
        break;
    case 'D':
        lineFeed();
        break;
    case 'E':
        lineFeed();
        m_cursorCol = 0;
        break;
    case 'c':
        reset();
        break;
    default:
        break;
    }
}

void TerminalGridModel::handleCsi(const AnsiToken& token) {
    if (token.isPrivate) {
        // Only cursor visibility and blinking here; the session handles the other modes. Mode
        // queries ($p) and saves (s) change nothing.
        if (token.intermediates.empty() && !token.params.empty() && (token.final == 'h' || token.final == 'l')) {
            const bool set = token.final == 'h';
            if (token.params[0] == 25)
                m_cursorVisible = set;
            else if (token.params[0] == 12)
                m_cursorAppearance.blinking = set;
        }
        return;
    }
    if (token.intermediates == " " && token.final == 'q') {
        const std::int64_t p = token.param(0);
        if (p < 0 || p > 6)
            return;
        using Shape = TerminalCursorAppearance::Shape;
        m_cursorAppearance.shape = p <= 2 ? Shape::block : p <= 4 ? Shape::underline : Shape::bar;
        m_cursorAppearance.blinking = p == 0 || p % 2 == 1;
        return;
    }
    // Other sequences with intermediates (DECSTR, DECCARA, SL, SR...) are not the plain
    // sequences their final bytes would otherwise name.
    if (!token.intermediates.empty())
        return;

    const std::int64_t n = token.count();
    const std::int64_t first = token.param(0);
    switch (token.final) {
    case 'm':
        m_pen.applySGR(token);
        break;
    case 'H':
    case 'f':
        m_cursorRow = std::min(token.index(0), m_rows - 1);
        m_cursorCol = std::min(token.index(1), m_columns - 1);
        m_wrapPending = false;
        break;
    case 'A':
        // The top margin stops the cursor only when it starts inside the region, as in xterm.
        m_cursorRow = std::max(m_cursorRow - std::min(n, m_rows), m_cursorRow >= m_scrollTop ? m_scrollTop : 0);
        m_wrapPending = false;
        break;
    case 'B':
        m_cursorRow = std::min(m_cursorRow + std::min(n, m_rows), m_cursorRow <= m_scrollBottom ? m_scrollBottom : m_rows - 1);
        m_wrapPending = false;
        break;
    case 'C':
        m_cursorCol = std::min(m_cursorCol + std::min(n, m_columns), m_columns - 1);
        m_wrapPending = false;
        break;
    case 'D':
        m_cursorCol = std::max<std::int64_t>(m_cursorCol - std::min(n, m_columns), 0);
        m_wrapPending = false;
        break;
    case 'G':
        m_cursorCol = std::min(n - 1, m_columns - 1);
        m_wrapPending = false;
        break;
    case 'd':
        m_cursorRow = std::min(n - 1, m_rows - 1);
        m_wrapPending = false;
        break;
    case 'J':
        if (first == 0) {
            eraseLine(m_cursorRow, m_cursorCol);
            for (std::int64_t r = m_cursorRow + 1; r < m_rows; ++r)
                eraseLine(r, 0);
        } else if (first == 1) {
            for (std::int64_t r = 0; r < m_cursorRow; ++r)
                eraseLine(r, 0);
            blankCells(m_cursorRow, 0, std::min(m_cursorCol, m_columns - 1));
        } else if (first == 2 || first == 3) {
            for (std::int64_t r = 0; r < m_rows; ++r)
                eraseLine(r, 0);
        }
        break;
    case 'K':
        if (first == 0)
            eraseLine(m_cursorRow, m_cursorCol);
        else if (first == 1)
            blankCells(m_cursorRow, 0, std::min(m_cursorCol, m_columns - 1));
        else if (first == 2)
            eraseLine(m_cursorRow, 0);
        break;
    case 'L':
        if (m_cursorRow >= m_scrollTop && m_cursorRow <= m_scrollBottom)
            rotateRows(m_cursorRow, m_scrollBottom, -n);
        break;
    case 'M':
        if (m_cursorRow >= m_scrollTop && m_cursorRow <= m_scrollBottom)
            rotateRows(m_cursorRow, m_scrollBottom, n);
        break;
    case 'P': {
        Row& row = rowAt(m_cursorRow);
        const std::int64_t k = std::min(m_columns - m_cursorCol, n);
        std::move(row.begin() + m_cursorCol + k, row.end(), row.begin() + m_cursorCol);
        std::fill(row.end() - k, row.end(), kBlank);
        invalidateRow(m_cursorRow);
        break;
    }
    case '@': {
        Row& row = rowAt(m_cursorRow);
        const std::int64_t k = std::min(m_columns - m_cursorCol, n);
        std::move_backward(row.begin() + m_cursorCol, row.end() - k, row.end());
        std::fill(row.begin() + m_cursorCol, row.begin() + m_cursorCol + k, kBlank);
        invalidateRow(m_cursorRow);
        break;
    }
    case 'X':
        blankCells(m_cursorRow, m_cursorCol, m_cursorCol + std::min(m_columns - m_cursorCol, n) - 1);
        break;
    case 'r': {
        const std::int64_t top = std::min(token.index(0), m_rows - 1);
        const std::int64_t second = token.param(1);
        const std::int64_t bottom = second == 0 ? m_rows - 1 : second < 0 ? -1 : second - 1;
        m_scrollTop = top;
        m_scrollBottom = std::min(std::max(top, bottom), m_rows - 1);
        m_cursorRow = top;
        m_cursorCol = 0;
        m_wrapPending = false;
        break;
    }
    case 'S':
        scrollUp(n);
        break;
    case 'T':
        scrollDown(n);
        break;
    default:
        break;
    }
}

void TerminalGridModel::scrollUp(std::int64_t count) { rotateRows(m_scrollTop, m_scrollBottom, count); }

void TerminalGridModel::scrollDown(std::int64_t count) { rotateRows(m_scrollTop, m_scrollBottom, -count); }

void TerminalGridModel::rotateRows(std::int64_t top, std::int64_t bottom, std::int64_t count) {
    // More repeats than the region has rows blank the whole region; so does exactly that many.
    const std::int64_t height = bottom - top + 1;
    const std::int64_t shift = std::clamp<std::int64_t>(count, -height, height);
    if (shift == 0)
        return;
    const auto first = std::size_t(top), last = std::size_t(bottom) + 1;
    const std::size_t moved = std::size_t(shift > 0 ? shift : -shift);
    std::size_t blankFrom;
    if (shift > 0) {
        std::rotate(m_rowMap.begin() + first, m_rowMap.begin() + first + moved, m_rowMap.begin() + last);
        blankFrom = last - moved;
    } else {
        std::rotate(m_rowMap.begin() + first, m_rowMap.begin() + last - moved, m_rowMap.begin() + last);
        blankFrom = first;
    }
    for (std::size_t r = blankFrom; r < blankFrom + moved; ++r) {
        Row& row = m_grid[m_rowMap[r]];
        TerminalCellTable::fill(row.data(), row.size(), kBlank);
        m_rowCache[m_rowMap[r]].reset();
    }
}

void TerminalGridModel::eraseLine(std::int64_t row, std::int64_t fromCol) {
    if (row >= m_rows)
        return;
    blankCells(row, fromCol, m_columns - 1);
}

void TerminalGridModel::blankCells(std::int64_t row, std::int64_t from, std::int64_t to) {
    if (from > to)
        return;
    Row& cells = rowAt(row);
    TerminalCellTable::fill(cells.data() + from, std::size_t(to - from + 1), kBlank);
    invalidateRow(row);
}

void TerminalGridModel::resize(std::int64_t columns, std::int64_t rows) {
    const std::int64_t newColumns = std::max<std::int64_t>(columns, 2);
    const std::int64_t newRows = std::max<std::int64_t>(rows, 2);
    std::vector<Row> grid(std::size_t(newRows), Row(std::size_t(newColumns), kBlank));
    const auto keptColumns = std::size_t(std::min(m_columns, newColumns));
    for (std::size_t r = 0; r < std::size_t(std::min(m_rows, newRows)); ++r)
        std::copy_n(rowAt(std::int64_t(r)).begin(), keptColumns, grid[r].begin());
    m_grid = std::move(grid);
    m_rowMap = identityRowMap(newRows);
    m_rowCache.assign(std::size_t(newRows), std::nullopt);
    m_columns = newColumns;
    m_rows = newRows;
    m_scrollTop = 0;
    m_scrollBottom = newRows - 1;
    m_cursorRow = std::min(m_cursorRow, newRows - 1);
    m_cursorCol = std::min(m_cursorCol, newColumns - 1);
    m_pen.interrupt();
    ++m_generation;
}

void TerminalGridModel::reset() {
    for (Row& row : m_grid)
        std::fill(row.begin(), row.end(), kBlank);
    m_rowCache.assign(std::size_t(m_rows), std::nullopt);
    m_cursorRow = m_cursorCol = 0;
    m_cursorVisible = true;
    m_cursorAppearance = {};
    m_pen.reset();
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    m_wrapPending = false;
    m_charset = Charset::ascii;
    ++m_generation;
}

const std::vector<StyledLine>& TerminalGridModel::styledLines() {
    if (m_cachedStyledLines && m_cachedStyledLinesGeneration == m_generation)
        return *m_cachedStyledLines;
    std::vector<StyledLine> lines;
    lines.reserve(std::size_t(m_rows));
    for (std::size_t r = 0; r < std::size_t(m_rows); ++r) {
        std::optional<StyledLine>& cached = m_rowCache[m_rowMap[r]];
        if (!cached)
            cached = m_pen.table().styledLine(m_grid[m_rowMap[r]]);
        lines.push_back(*cached);
    }
    m_cachedStyledLines = std::move(lines);
    m_cachedStyledLinesGeneration = m_generation;
    return *m_cachedStyledLines;
}

} // namespace kelvra
