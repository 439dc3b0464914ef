#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Terminal/GridEngine.h"
#include "Terminal/TerminalCellPen.h"

namespace kelvra {

// The built-in grid engine: a small screen emulator that applies parser tokens to a fixed grid.
// Visible screen only (no scrollback, no alternate screen: the session resets it whenever it
// switches a pane to the grid), fixed tab stops every 8 columns, autowrap always on. Covers what
// full-screen programs draw with: cursor addressing, scroll regions, erase, insert and delete,
// SGR, DEC line drawing, cursor visibility and shape. Created by the session when libghostty-vt
// is not wanted or cannot be created.
class TerminalGridModel final : public GridEngine {
public:
    TerminalGridModel(std::int64_t columns, std::int64_t rows);

    std::int64_t columns() const override { return m_columns; }
    std::int64_t rows() const override { return m_rows; }
    std::int64_t cursorRow() const override { return m_cursorRow; }
    std::int64_t cursorCol() const override { return m_cursorCol; }
    bool cursorVisible() const override { return m_cursorVisible; }
    TerminalCursorAppearance cursorAppearance() const override { return m_cursorAppearance; }
    std::uint64_t generation() const override { return m_generation; }
    bool prefersRawInput() const override { return false; }
    void handle(const AnsiToken& token) override;
    void feedRaw(std::string_view) override {}
    void resize(std::int64_t columns, std::int64_t rows) override;
    void reset() override;
    const std::vector<StyledLine>& styledLines() override;

    bool wrapPending() const { return m_wrapPending; }
    std::int64_t scrollTop() const { return m_scrollTop; }
    std::int64_t scrollBottom() const { return m_scrollBottom; }
    // The style that characters written from now on get.
    const TextStyle& style() const { return m_pen.style(); }

private:
    using Row = std::vector<PackedCell>;
    enum class Charset : std::uint8_t { ascii, lineDrawing };

    friend class TerminalCellPen;

    void writeText(std::string_view text);
    void writeAsciiRun(std::string_view run);
    void handleControl(std::uint8_t control);
    void put(std::uint32_t glyph);
    void handleCsi(const AnsiToken& token);
    void handleEsc(const AnsiToken& token);
    void lineFeed();
    void scrollUp(std::int64_t count);
    void scrollDown(std::int64_t count);
    // Moves rows [top, bottom] by `count` (positive: up), blanking the rows that come in.
    void rotateRows(std::int64_t top, std::int64_t bottom, std::int64_t count);
    void eraseLine(std::int64_t row, std::int64_t fromCol);
    void blankCells(std::int64_t row, std::int64_t from, std::int64_t to);
    Row& rowAt(std::int64_t row) { return m_grid[m_rowMap[std::size_t(row)]]; }
    void invalidateRow(std::int64_t row) { m_rowCache[m_rowMap[std::size_t(row)]].reset(); }
    void compactIfNeeded();

    std::int64_t m_columns;
    std::int64_t m_rows;
    // The rows in storage order; m_rowMap gives the storage index of each screen row, so that
    // scrolling, IL and DL move indexes instead of rows. m_rowCache is in storage order too:
    // a row's cached line travels with it.
    std::vector<Row> m_grid;
    std::vector<std::uint32_t> m_rowMap;
    std::int64_t m_cursorRow = 0;
    std::int64_t m_cursorCol = 0;
    bool m_cursorVisible = true;
    TerminalCursorAppearance m_cursorAppearance;
    TerminalCellPen m_pen;
    std::int64_t m_scrollTop = 0;
    std::int64_t m_scrollBottom;
    std::pair<std::int64_t, std::int64_t> m_savedCursor{0, 0};
    bool m_wrapPending = false;
    Charset m_charset = Charset::ascii;
    std::uint64_t m_generation = 0;
    std::optional<std::vector<StyledLine>> m_cachedStyledLines;
    std::uint64_t m_cachedStyledLinesGeneration = 0;
    std::vector<std::optional<StyledLine>> m_rowCache;
};

} // namespace kelvra
