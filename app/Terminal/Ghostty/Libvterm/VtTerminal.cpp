#include "Terminal/Ghostty/Libvterm/VtTerminal.h"

#include <algorithm>
#include <string>

namespace kelvra::ghosttyvt {

namespace {

constexpr std::string_view kEraseScrollback = "\x1B[3J";
constexpr std::string_view kFullReset = "\x1B" "c";
constexpr std::size_t npos = std::string_view::npos;
// Longer unfinished sequences go to libvterm as they come rather than grow without bound.
constexpr std::size_t kMaxHeld = 256;

// After ESC: a control string (OSC, DCS, APC, PM, SOS), which may run over many writes.
bool opensString(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// Just past the end, in `bytes`, of the control string open before them, or npos. BEL, CAN and
// SUB end it; so does an ESC, the string terminator with the backslash after it or else as the
// start of the next sequence.
std::size_t stringEnd(std::string_view bytes) {
    const std::size_t at = bytes.find_first_of("\x07\x18\x1A\x1B");
    if (at == npos || bytes[at] != '\x1B')
        return at == npos ? npos : at + 1;
    if (at + 1 == bytes.size())
        return npos;
    return bytes[at + 1] == '\\' ? at + 2 : at;
}

// Whether a control string is open after `bytes`, given whether one was before them.
bool endsInString(std::string_view bytes, bool open) {
    std::size_t at = 0;
    for (;;) {
        if (open) {
            const std::size_t end = stringEnd(bytes.substr(at));
            if (end == npos)
                return true;
            at += end;
        }
        at = bytes.find('\x1B', at);
        if (at == npos || at + 1 >= bytes.size())
            return false;
        open = opensString(bytes[at + 1]);
        at += open ? 2 : 1;
    }
}

// Where the escape sequence that `bytes` end in the middle of starts, or npos. Control strings
// are not held: libvterm takes them in pieces.
std::size_t unfinishedSequence(std::string_view bytes) {
    const std::size_t at = bytes.rfind('\x1B');
    if (at == npos || bytes.size() - at > kMaxHeld)
        return npos;
    std::string_view rest = bytes.substr(at + 1);
    if (rest.empty())
        return at;
    if (opensString(rest.front()))
        return npos;
    // A CSI ends with a byte from @ to ~; another escape, after its intermediates (space to /),
    // with one from 0 to ~. CAN and SUB cancel either.
    const bool csi = rest.front() == '[';
    if (csi)
        rest.remove_prefix(1);
    const char first = csi ? '\x40' : '\x30';
    const bool ended = std::any_of(rest.begin(), rest.end(), [first](char c) {
        return (c >= first && c <= '\x7E') || c == '\x18' || c == '\x1A';
    });
    return ended ? npos : at;
}

} // namespace

VtTerminal::VtTerminal(int columns, int rows, std::size_t maxScrollback)
    : m_vt(vterm_new(rows, columns)), m_columns(columns), m_rows(rows), m_maxScrollback(maxScrollback),
      m_screen(m_vt, {[this](VtRow& row) { pushLine(row); }, [this](VtRow& row) { return popLine(row); },
                      [this](VTermProp prop, const VTermValue& value) { setTermProp(prop, value); }}) {
    vterm_set_utf8(m_vt, 1);
    // Answers to queries (DSR, DA, ...) are the session's to give; the library's are dropped.
    vterm_output_set_callback(m_vt, [](const char*, std::size_t, void*) {}, nullptr);
    m_screen.reset();
}

VtTerminal::~VtTerminal() { vterm_free(m_vt); }

void VtTerminal::pushLine(VtRow& row) {
    if (m_maxScrollback == 0)
        return;
    VtRow spent;
    if (m_scrollback.size() >= m_maxScrollback) {
        // The oldest row goes (its storage is reused); a viewport resting on older rows keeps
        // showing the same content.
        spent = std::move(m_scrollback.front());
        m_scrollback.pop_front();
        if (!m_followBottom && m_viewportTop > 0)
            --m_viewportTop;
    }
    m_scrollback.push_back(std::move(row));
    row = std::move(spent);
}

bool VtTerminal::popLine(VtRow& row) {
    if (m_scrollback.empty())
        return false;
    row = std::move(m_scrollback.back());
    m_scrollback.pop_back();
    if (!m_followBottom && m_viewportTop >= m_scrollback.size())
        m_followBottom = true;
    return true;
}

void VtTerminal::setTermProp(VTermProp prop, const VTermValue& value) {
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        m_cursorVisible = value.boolean;
        break;
    case VTERM_PROP_CURSORBLINK:
        m_cursorBlinking = value.boolean;
        break;
    case VTERM_PROP_CURSORSHAPE:
        m_cursorShape = value.number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::underline
                        : value.number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                          : CursorShape::block;
        break;
    case VTERM_PROP_ALTSCREEN:
        if (m_alternate != bool(value.boolean)) {
            m_alternate = value.boolean;
            m_followBottom = true;
        }
        break;
    default:
        break;
    }
}

void VtTerminal::write(std::string_view bytes) {
    // Two sequences need the host: CSI 3 J erases the scrollback, which is ours, and a full
    // reset (ESC c) must also leave the alternate screen, which libvterm's reset does not. A
    // chunk ending inside an escape sequence is held back until the next write (libvterm would
    // not act on the partial sequence either), so that a resize never comes in the middle.
    std::string joined;
    if (!m_held.empty()) {
        joined = m_held + std::string(bytes);
        m_held.clear();
        bytes = joined;
    }
    std::size_t written = 0;
    std::size_t at = 0;
    while ((at = bytes.find('\x1B', at)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with(kEraseScrollback)) {
            at += kEraseScrollback.size();
            writeToLibrary(bytes.substr(written, at - written));
            written = at;
            clearScrollback();
        } else if (rest.starts_with(kFullReset)) {
            writeToLibrary(bytes.substr(written, at - written));
            written = at;
            leaveAlternateScreen();
            at += kFullReset.size();
        } else {
            ++at;
        }
    }
    std::string_view tail = bytes.substr(written);
    if (const std::size_t open = unfinishedSequence(tail); open != npos) {
        m_held = tail.substr(open);
        tail = tail.substr(0, open);
    }
    writeToLibrary(tail);
}

void VtTerminal::leaveAlternateScreen() {
    if (m_alternate)
        writeToLibrary("\x1B[?1049l");
}

void VtTerminal::writeToLibrary(std::string_view bytes) {
    if (m_regionResetDue) {
        const std::size_t end = stringEnd(bytes);
        if (end == npos) {
            input(bytes);
            return;
        }
        input(bytes.substr(0, end));
        bytes.remove_prefix(end);
        m_inString = false;
        m_regionResetDue = false;
        endRegionAndMargins();
    }
    m_inString = endsInString(bytes, m_inString);
    input(bytes);
}

void VtTerminal::input(std::string_view bytes) {
    if (!bytes.empty())
        vterm_input_write(m_vt, bytes.data(), bytes.size());
}

void VtTerminal::endRegionAndMargins() {
    // Setting them homes the cursor, which goes back where it was.
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &cursor);
    input("\x1B[r\x1B[s\x1B[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) + "H");
}

void VtTerminal::clearScrollback() {
    if (m_alternate)
        return;
    m_scrollback.clear();
    m_followBottom = true;
}

void VtTerminal::resize(int columns, int rows) {
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    // A resize ends the scroll region and side margins, as in other terminals. libvterm would keep
    // them with only their far ends clamped: a region whose top row the new size cuts off then
    // scrolls its line table by a negative length, corrupting the heap. Inside a control string
    // the sequences that end them would cut the string short; they wait for its end, and until
    // then nothing can scroll.
    if (m_inString)
        m_regionResetDue = true;
    else
        endRegionAndMargins();
    vterm_set_size(m_vt, rows, columns);
}

void VtTerminal::reset() {
    // libvterm's hard reset stays on the alternate screen; a full reset ends on the primary.
    leaveAlternateScreen();
    m_screen.reset();
    m_scrollback.clear();
    m_followBottom = true;
    m_held.clear();
    m_regionResetDue = false;
}

int VtTerminal::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
    return std::clamp(pos.row, 0, m_rows - 1);
}

int VtTerminal::cursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
    return std::clamp(pos.col, 0, m_columns - 1);
}

std::uint64_t VtTerminal::viewportTop() const {
    if (m_alternate || m_followBottom)
        return m_alternate ? 0 : m_scrollback.size();
    return std::min<std::uint64_t>(m_viewportTop, m_scrollback.size());
}

VtTerminal::Scrollbar VtTerminal::scrollbar() const {
    if (m_alternate)
        return {std::uint64_t(m_rows), 0, std::uint64_t(m_rows)};
    return {m_scrollback.size() + std::uint64_t(m_rows), viewportTop(), std::uint64_t(m_rows)};
}

void VtTerminal::scrollToTop() { scrollBy(-std::int64_t(viewportTop())); }

void VtTerminal::scrollToBottom() { m_followBottom = true; }

void VtTerminal::scrollBy(std::int64_t delta) {
    if (m_alternate)
        return;
    const auto bottom = std::int64_t(m_scrollback.size());
    const std::int64_t current = std::int64_t(viewportTop());
    const std::int64_t target = delta < -current ? 0 : delta > bottom - current ? bottom : current + delta;
    m_followBottom = target >= bottom;
    m_viewportTop = std::uint64_t(target);
}

void VtTerminal::readViewportRow(int viewportRow, VtRow& out) const {
    const std::uint64_t absolute = viewportTop() + std::uint64_t(viewportRow);
    if (m_alternate || absolute >= m_scrollback.size()) {
        m_screen.readRow(int(absolute - (m_alternate ? 0 : m_scrollback.size())), out);
        return;
    }
    // A kept row may be from a narrower or wider screen: cut it or pad it with blank cells.
    out.clear();
    out.cells.reserve(std::size_t(m_columns));
    const VtRow& kept = m_scrollback[std::size_t(absolute)];
    std::size_t extras = 0;
    for (std::size_t c = 0; c < std::size_t(m_columns) && c < kept.cells.size(); ++c) {
        out.cells.push_back(kept.cells[c]);
        extras += kept.cells[c].extraCount;
    }
    out.extras.assign(kept.extras, 0, extras);
    out.cells.resize(std::size_t(m_columns));
}

} // namespace kelvra::ghosttyvt
