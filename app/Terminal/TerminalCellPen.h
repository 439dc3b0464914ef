#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Terminal/AnsiToken.h"
#include "Terminal/TerminalCellTable.h"

namespace kelvra {

// What the two writers of packed cells, the block recorder and the built-in grid, share: the way
// a token reaches them, the cell table their cells refer to, the current style and its id in that
// table, and the cell the last text token ended on, which combining marks cut off into the next
// token join. Each writer owns one and keeps its cells itself; the pen reaches them only through
// what the writer passes.
class TerminalCellPen final {
public:
    // Hands a token to the writer: text to writeText, a C0 control to handleControl, CSI to
    // handleCsi, ESC to handleEsc when the writer has one. Anything but text ends the link of
    // marks to the last cell.
    template <typename Writer>
    void dispatch(const AnsiToken& token, Writer& writer) {
        if (token.kind == AnsiToken::Kind::text) {
            writer.writeText(token.text);
            return;
        }
        m_lastWritten.reset();
        switch (token.kind) {
        case AnsiToken::Kind::control:
            writer.handleControl(token.control);
            break;
        case AnsiToken::Kind::csi:
            writer.handleCsi(token);
            break;
        case AnsiToken::Kind::esc:
            if constexpr (requires { writer.handleEsc(token); })
                writer.handleEsc(token);
            break;
        default:
            break;
        }
    }

    TerminalCellTable& table() { return m_table; }
    const TerminalCellTable& table() const { return m_table; }
    const TextStyle& style() const { return m_style; }

    // The id of the current style, looked up once per change of style.
    std::uint32_t styleId() {
        if (!m_styleId)
            m_styleId = m_table.styleId(m_style);
        return *m_styleId;
    }
    // SGR: the style of what is written from now on.
    void applySGR(const AnsiToken& token) {
        m_style.applySGR(token.params, token.subParameters);
        m_styleId.reset();
    }
    // Plain style, and no cell for marks to join.
    void reset() {
        m_style = TextStyle::plain();
        m_styleId.reset();
        m_lastWritten.reset();
    }

    // Text ended on this cell. Any other token in between, or moved cells, break the link.
    void wrote(std::int64_t row, std::int64_t column) { m_lastWritten = {row, column}; }
    void interrupt() { m_lastWritten.reset(); }
    // Joins the marks a text token starts with to the cell the last one ended on, when there is
    // one, and returns the rest of the text. `cellAt(row, column)` gives that cell and marks its
    // line changed.
    template <typename CellAt>
    std::string_view joinLeadingMarks(std::string_view text, CellAt&& cellAt) {
        const std::size_t extension = TerminalCellTable::leadingExtensionLength(text);
        if (extension == 0 || !m_lastWritten)
            return text;
        PackedCell& cell = cellAt(m_lastWritten->first, m_lastWritten->second);
        cell.glyph = m_table.extendedGlyph(cell.glyph, text.substr(0, extension));
        return text.substr(extension);
    }

    // Drops unused styles and clusters once the table asks for it. `forEachCell(visit)` must visit
    // every live cell of the writer.
    template <typename ForEachCell>
    void compactIfNeeded(ForEachCell&& forEachCell) {
        if (!m_table.wantsCompaction())
            return;
        m_table.compact(std::forward<ForEachCell>(forEachCell));
        m_styleId.reset();
    }

private:
    TerminalCellTable m_table;
    TextStyle m_style;
    std::optional<std::uint32_t> m_styleId;
    std::optional<std::pair<std::int64_t, std::int64_t>> m_lastWritten;
};

} // namespace kelvra
