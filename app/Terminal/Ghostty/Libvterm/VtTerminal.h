#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include <vterm.h>

#include "Terminal/Ghostty/Libvterm/VtCell.h"
#include "Terminal/Ghostty/Libvterm/VtScreen.h"

namespace kelvra::ghosttyvt {

// The terminal behind a GhosttyTerminal handle in our own implementation of the libghostty-vt
// calls: libvterm's state layer (parser, modes, cursor, wide characters, line drawing) with our
// VtScreen keeping the primary and alternate screens, plus what libvterm leaves to its host: the
// scrollback, collected from the rows pushed off the top of the primary screen, and a viewport
// over scrollback and screen. Replies to the program's queries are discarded: the session answers
// them. Created by ghostty_terminal_new, freed by ghostty_terminal_free.
class VtTerminal final {
public:
    enum class CursorShape { block, underline, bar };

    struct Scrollbar {
        std::uint64_t total = 0;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    VtTerminal(int columns, int rows, std::size_t maxScrollback);
    ~VtTerminal();
    VtTerminal(const VtTerminal&) = delete;
    VtTerminal& operator=(const VtTerminal&) = delete;

    void write(std::string_view bytes);
    void resize(int columns, int rows);
    // Full reset: blank screens, no scrollback, default modes and cursor.
    void reset();

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinking() const { return m_cursorBlinking; }
    CursorShape cursorShape() const { return m_cursorShape; }
    bool alternateScreen() const { return m_alternate; }
    std::size_t scrollbackRows() const { return m_scrollback.size(); }

    Scrollbar scrollbar() const;
    void scrollToTop();
    void scrollToBottom();
    void scrollBy(std::int64_t delta);

    // Row `viewportRow` of the viewport, exactly `columns()` cells.
    void readViewportRow(int viewportRow, VtRow& out) const;

private:
    void pushLine(VtRow& row);
    bool popLine(VtRow& row);
    void setTermProp(VTermProp prop, const VTermValue& value);

    std::uint64_t viewportTop() const;
    void writeToLibrary(std::string_view bytes);
    void input(std::string_view bytes);
    void endRegionAndMargins();
    void clearScrollback();
    void leaveAlternateScreen();

    VTerm* m_vt = nullptr;
    int m_columns;
    int m_rows;
    std::size_t m_maxScrollback;
    std::deque<VtRow> m_scrollback; // oldest first
    // The viewport follows the live bottom unless the user scrolled away; then it stays on the
    // same rows while output arrives.
    bool m_followBottom = true;
    std::uint64_t m_viewportTop = 0;
    bool m_cursorVisible = true;
    bool m_cursorBlinking = true;
    CursorShape m_cursorShape = CursorShape::block;
    bool m_alternate = false;
    // The start of an escape sequence that the last write ended with.
    std::string m_held;
    // libvterm's parser is inside a control string.
    bool m_inString = false;
    // A resize came inside a control string: the scroll region and margins end after it.
    bool m_regionResetDue = false;
    // Last: its hooks reach the members above.
    VtScreen m_screen;
};

} // namespace kelvra::ghosttyvt
