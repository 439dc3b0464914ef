#include "Terminal/Ghostty/Libvterm/VtTerminal.h"

#include <algorithm>
#include <cstring>

namespace kelvra::ghosttyvt {

namespace {

constexpr std::string_view kEraseScrollback = "\x1B[3J";
constexpr std::string_view kFullReset = "\x1B" "c";

std::uint32_t packVtermColor(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return 0;
    if (VTERM_COLOR_IS_INDEXED(&color))
        return packColor(VtColorKind::palette, color.indexed.idx);
    return packColor(VtColorKind::rgb,
                     std::uint32_t(color.rgb.red) << 16 | std::uint32_t(color.rgb.green) << 8 | color.rgb.blue);
}

void appendCell(VtRow& row, const VTermScreenCell& cell) {
    VtCell out;
    out.ch = cell.chars[0];
    if (out.ch != VtCell::wideTail) {
        for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && out.ch != 0 && cell.chars[i] != 0; ++i) {
            row.extras.push_back(char32_t(cell.chars[i]));
            ++out.extraCount;
        }
    }
    out.fg = packVtermColor(cell.fg, true);
    out.bg = packVtermColor(cell.bg, false);
    std::uint16_t flags = 0;
    if (cell.attrs.bold)
        flags |= VtCell::bold;
    if (cell.attrs.italic)
        flags |= VtCell::italic;
    if (cell.attrs.underline)
        flags |= VtCell::underline;
    if (cell.attrs.blink)
        flags |= VtCell::blink;
    if (cell.attrs.reverse)
        flags |= VtCell::inverse;
    if (cell.attrs.strike)
        flags |= VtCell::strikethrough;
    out.flags = flags;
    out.width = std::uint8_t(std::max<int>(cell.width, 1));
    row.cells.push_back(out);
}

VTermColor unpackColor(std::uint32_t packed, const VTermColor& standard) {
    VTermColor color = standard;
    switch (colorKind(packed)) {
    case VtColorKind::palette:
        vterm_color_indexed(&color, std::uint8_t(colorValue(packed)));
        break;
    case VtColorKind::rgb:
        vterm_color_rgb(&color, std::uint8_t(colorValue(packed) >> 16), std::uint8_t(colorValue(packed) >> 8),
                        std::uint8_t(colorValue(packed)));
        break;
    case VtColorKind::standard:
        break;
    }
    return color;
}

} // namespace

VtTerminal::VtTerminal(int columns, int rows, std::size_t maxScrollback)
    : m_vt(vterm_new(rows, columns)), m_columns(columns), m_rows(rows), m_maxScrollback(maxScrollback) {
    vterm_set_utf8(m_vt, 1);
    // Answers to queries (DSR, DA, ...) are the session's to give; the library's are dropped.
    vterm_output_set_callback(m_vt, [](const char*, std::size_t, void*) {}, nullptr);
    m_screen = vterm_obtain_screen(m_vt);
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, &VtTerminal::setTermProp, nullptr, nullptr, &VtTerminal::pushLine, &VtTerminal::popLine,
    };
    vterm_screen_set_callbacks(m_screen, &callbacks, this);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

VtTerminal::~VtTerminal() { vterm_free(m_vt); }

int VtTerminal::pushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<VtTerminal*>(user);
    if (self->m_maxScrollback == 0)
        return 1;
    VtRow row;
    if (self->m_scrollback.size() >= self->m_maxScrollback) {
        // The oldest row goes (its storage is reused); a viewport resting on older rows keeps
        // showing the same content.
        row = std::move(self->m_scrollback.front());
        row.clear();
        self->m_scrollback.pop_front();
        if (!self->m_followBottom && self->m_viewportTop > 0)
            --self->m_viewportTop;
    }
    row.cells.reserve(std::size_t(cols));
    for (int c = 0; c < cols; ++c)
        appendCell(row, cells[c]);
    self->m_scrollback.push_back(std::move(row));
    return 1;
}

int VtTerminal::popLine(int cols, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<VtTerminal*>(user);
    if (self->m_scrollback.empty())
        return 0;
    VTermColor standardFg, standardBg;
    vterm_state_get_default_colors(vterm_obtain_state(self->m_vt), &standardFg, &standardBg);
    const VtRow& row = self->m_scrollback.back();
    std::size_t extra = 0;
    for (int c = 0; c < cols; ++c) {
        VTermScreenCell& cell = cells[c];
        std::memset(&cell, 0, sizeof cell);
        cell.width = 1;
        cell.fg = standardFg;
        cell.bg = standardBg;
        if (std::size_t(c) >= row.cells.size())
            continue;
        const VtCell& source = row.cells[std::size_t(c)];
        cell.chars[0] = source.ch;
        for (int i = 0; i < source.extraCount; ++i)
            if (i + 1 < VTERM_MAX_CHARS_PER_CELL)
                cell.chars[i + 1] = std::uint32_t(row.extras[extra + std::size_t(i)]);
        extra += source.extraCount;
        cell.width = char(source.width);
        cell.fg = unpackColor(source.fg, standardFg);
        cell.bg = unpackColor(source.bg, standardBg);
        cell.attrs.bold = (source.flags & VtCell::bold) != 0;
        cell.attrs.italic = (source.flags & VtCell::italic) != 0;
        cell.attrs.underline = (source.flags & VtCell::underline) != 0;
        cell.attrs.blink = (source.flags & VtCell::blink) != 0;
        cell.attrs.reverse = (source.flags & VtCell::inverse) != 0;
        cell.attrs.strike = (source.flags & VtCell::strikethrough) != 0;
    }
    self->m_scrollback.pop_back();
    if (!self->m_followBottom && self->m_viewportTop >= self->m_scrollback.size())
        self->m_followBottom = true;
    return 1;
}

int VtTerminal::setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtTerminal*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->m_cursorVisible = value->boolean;
        break;
    case VTERM_PROP_CURSORBLINK:
        self->m_cursorBlinking = value->boolean;
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->m_cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::underline
                              : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::bar
                                                                                 : CursorShape::block;
        break;
    case VTERM_PROP_ALTSCREEN:
        if (self->m_alternate != bool(value->boolean)) {
            self->m_alternate = value->boolean;
            self->m_followBottom = true;
        }
        break;
    default:
        break;
    }
    return 1;
}

void VtTerminal::write(std::string_view bytes) {
    // Two sequences need the host: CSI 3 J erases the scrollback, which is ours, and a full
    // reset (ESC c) must also leave the alternate screen, which libvterm's reset does not. A
    // chunk ending inside one is held back until the next write; libvterm would not act on
    // the partial sequence either.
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
        } else if (kEraseScrollback.starts_with(rest) || kFullReset.starts_with(rest)) {
            writeToLibrary(bytes.substr(written, at - written));
            m_held = rest;
            return;
        } else {
            ++at;
        }
    }
    writeToLibrary(bytes.substr(written));
}

void VtTerminal::leaveAlternateScreen() {
    if (m_alternate)
        writeToLibrary("\x1B[?1049l");
}

void VtTerminal::writeToLibrary(std::string_view bytes) {
    if (!bytes.empty())
        vterm_input_write(m_vt, bytes.data(), bytes.size());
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
    vterm_set_size(m_vt, rows, columns);
}

void VtTerminal::reset() {
    // libvterm's hard reset stays on the alternate screen; a full reset ends on the primary.
    leaveAlternateScreen();
    vterm_screen_reset(m_screen, 1);
    m_scrollback.clear();
    m_followBottom = true;
    m_held.clear();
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
    out.clear();
    out.cells.reserve(std::size_t(m_columns));
    const std::uint64_t absolute = viewportTop() + std::uint64_t(viewportRow);
    if (m_alternate || absolute >= m_scrollback.size()) {
        readScreenRow(int(absolute - (m_alternate ? 0 : m_scrollback.size())), out);
        return;
    }
    // A kept row may be from a narrower or wider screen: cut it or pad it with blank cells.
    const VtRow& kept = m_scrollback[std::size_t(absolute)];
    std::size_t extras = 0;
    for (std::size_t c = 0; c < std::size_t(m_columns) && c < kept.cells.size(); ++c) {
        out.cells.push_back(kept.cells[c]);
        extras += kept.cells[c].extraCount;
    }
    out.extras.assign(kept.extras, 0, extras);
    out.cells.resize(std::size_t(m_columns));
}

void VtTerminal::readScreenRow(int row, VtRow& out) const {
    VTermScreenCell cell;
    for (int c = 0; c < m_columns; ++c) {
        vterm_screen_get_cell(m_screen, VTermPos{row, c}, &cell);
        appendCell(out, cell);
    }
}

} // namespace kelvra::ghosttyvt
