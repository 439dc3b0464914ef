#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <vterm.h>

#include "Terminal/Ghostty/Libvterm/VtCell.h"

namespace kelvra::ghosttyvt {

// A libvterm colour as a cell keeps it: 0 for the default colour of its kind.
std::uint32_t packVtermColor(const VTermColor& color, bool foreground);

// The cells of a VtTerminal's primary and alternate screens, kept over libvterm's state layer
// in place of its screen layer. That layer moves every cell of the screen up a row on each line
// feed at the bottom and converts the row it pushes off the top cell by cell, so scrolling output
// cost about a whole screen per line. Here each screen is a ring of rows: a scroll of the whole
// screen turns the ring and hands the top row itself to the scrollback, which hands back a spent
// row to reuse. What is kept, erased, scrolled and resized follows libvterm's screen layer (the
// tests compare the two). Created and owned by VtTerminal.
class VtScreen final {
public:
    struct Hooks final {
        // The row leaves the top of the primary screen: the callee takes its content and leaves
        // a row (any content) in its place for reuse.
        std::function<void(VtRow&)> pushLine;
        // The newest scrollback row is moved into the argument and dropped there; false when
        // the scrollback is empty.
        std::function<bool(VtRow&)> popLine;
        // A property the state announced, after the screen acted on it.
        std::function<void(VTermProp, const VTermValue&)> setTermProp;
    };

    VtScreen(VTerm* vt, Hooks hooks);
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    // A hard reset of the state, which erases the screen.
    void reset();
    // Row `row` of the active screen as read out: widths, flags and the screen-wide reverse
    // applied, exactly `columns` cells.
    void readRow(int row, VtRow& out) const;

private:
    // Only on screen: a cell protected against selective erase.
    static constexpr std::uint16_t kProtected = 1 << 15;

    struct Pen final {
        std::uint32_t fg = 0;
        std::uint32_t bg = 0;
        std::uint16_t flags = 0;
    };

    // Rows in a ring: screen row r is rows[(top + r) % rows.size()].
    struct Buffer final {
        std::vector<VtRow> rows;
        std::size_t top = 0;
    };

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user);
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user);
    static int eraseRect(VTermRect rect, int selective, void* user);
    static int setPenAttr(VTermAttr attr, VTermValue* value, void* user);
    static int setTermProp(VTermProp prop, VTermValue* value, void* user);
    static int resize(int rows, int columns, VTermPos* delta, void* user);
    static int setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user);

    VtRow& row(int r) { return row(*m_active, r); }
    const VtRow& row(int r) const { return m_active->rows[(m_active->top + std::size_t(r)) % m_active->rows.size()]; }
    static VtRow& row(Buffer& buffer, int r) { return buffer.rows[(buffer.top + std::size_t(r)) % buffer.rows.size()]; }
    bool primaryActive() const { return m_active == &m_buffers[0]; }
    VtCell blankCell() const { return VtCell{0, m_pen.fg, m_pen.bg, m_pen.flags, 0, 1}; }

    void scroll(VTermRect rect, int downward, int rightward);
    // Rows [first, last) of full width move up by `downward` (down when negative); the rows
    // left behind keep stale content for the erase that follows.
    void moveRows(int first, int last, int downward);
    void move(VTermRect dest, VTermRect src);
    void erase(VTermRect rect, bool selective);
    void pushTopRows(int count);
    // Fixes what the reader sees in place: widths from the wide tails, no screen-only flags.
    void finishRow(VtRow& row) const;
    void resizeBuffer(Buffer& buffer, int rows, int columns);

    VTermState* m_state;
    Hooks m_hooks;
    int m_rows;
    int m_columns;
    Buffer m_buffers[2]; // primary, alternate
    Buffer* m_active = &m_buffers[0];
    Pen m_pen;
    bool m_reverse = false; // DECSCNM
};

} // namespace kelvra::ghosttyvt
