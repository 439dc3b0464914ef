#include "Terminal/Ghostty/Libvterm/VtScreen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace kelvra::ghosttyvt {

namespace {

std::size_t extrasBefore(const VtRow& row, int column) {
    std::size_t count = 0;
    for (int c = 0; c < column; ++c)
        count += row.cells[std::size_t(c)].extraCount;
    return count;
}

// Drops the combining marks of cells [first, last).
void dropExtras(VtRow& row, int first, int last) {
    if (row.extras.empty())
        return;
    std::size_t count = 0;
    for (int c = first; c < last; ++c)
        count += std::exchange(row.cells[std::size_t(c)].extraCount, std::uint8_t(0));
    if (count > 0)
        row.extras.erase(extrasBefore(row, first), count);
}

// One axis of a scroll of [start, end) (each pair below starts as that span) by an amount toward
// its start: where the part that stays goes, where it comes from, and what is left to erase.
void splitAxis(int amount, int& destStart, int& destEnd, int& srcStart, int& srcEnd, int& exposedStart, int& exposedEnd) {
    if (amount > 0) {
        destEnd -= amount;
        srcStart += amount;
        exposedStart = exposedEnd - amount;
    } else if (amount < 0) {
        destStart -= amount;
        srcEnd += amount;
        exposedEnd = exposedStart - amount;
    }
}

bool isBlank(const VtRow& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const VtCell& cell) { return cell.ch == 0; });
}

} // namespace

std::uint32_t packVtermColor(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return 0;
    if (VTERM_COLOR_IS_INDEXED(&color))
        return packColor(VtColorKind::palette, color.indexed.idx);
    return packColor(VtColorKind::rgb,
                     std::uint32_t(color.rgb.red) << 16 | std::uint32_t(color.rgb.green) << 8 | color.rgb.blue);
}

VtScreen::VtScreen(VTerm* vt, Hooks hooks) : m_state(vterm_obtain_state(vt)), m_hooks(std::move(hooks)) {
    vterm_get_size(vt, &m_rows, &m_columns);
    for (Buffer& buffer : m_buffers)
        resizeBuffer(buffer, m_rows, m_columns);
    static const VTermStateCallbacks callbacks = {
        .putglyph = &VtScreen::putGlyph,
        .movecursor = nullptr,
        .scrollrect = &VtScreen::scrollRect,
        .moverect = nullptr,
        .erase = &VtScreen::eraseRect,
        .initpen = nullptr,
        .setpenattr = &VtScreen::setPenAttr,
        .settermprop = &VtScreen::setTermProp,
        .bell = nullptr,
        .resize = &VtScreen::resize,
        .setlineinfo = &VtScreen::setLineInfo,
    };
    vterm_state_set_callbacks(m_state, &callbacks, this);
}

void VtScreen::reset() { vterm_state_reset(m_state, 1); }

void VtScreen::readRow(int r, VtRow& out) const {
    const VtRow& line = row(r);
    out.cells.assign(line.cells.begin(), line.cells.end());
    out.extras.assign(line.extras);
    finishRow(out);
}

void VtScreen::finishRow(VtRow& line) const {
    const std::size_t count = line.cells.size();
    for (std::size_t c = 0; c < count; ++c) {
        VtCell& cell = line.cells[c];
        cell.width = c + 1 < count && line.cells[c + 1].ch == VtCell::wideTail ? 2 : 1;
        cell.flags &= std::uint16_t(~kProtected);
        if (m_reverse)
            cell.flags ^= VtCell::inverse;
    }
}

int VtScreen::putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    if (pos.row < 0 || pos.row >= self->m_rows || pos.col < 0 || pos.col >= self->m_columns)
        return 0;
    VtRow& line = self->row(pos.row);
    VtCell& cell = line.cells[std::size_t(pos.col)];
    int count = 0;
    while (count < VTERM_MAX_CHARS_PER_CELL && info->chars[count])
        ++count;
    const int extras = std::max(count - 1, 0);
    if (cell.extraCount > 0 || extras > 0) {
        const std::size_t at = extrasBefore(line, pos.col);
        line.extras.replace(at, cell.extraCount, std::u32string(info->chars + 1, info->chars + 1 + extras));
        cell.extraCount = std::uint8_t(extras);
    }
    cell.ch = info->chars[0];
    if (count > 0) {
        cell.fg = self->m_pen.fg;
        cell.bg = self->m_pen.bg;
        cell.flags = self->m_pen.flags;
    }
    cell.flags = std::uint16_t((cell.flags & ~kProtected) | (info->protected_cell ? kProtected : 0));
    for (int c = pos.col + 1; c < pos.col + info->width && c < self->m_columns; ++c) {
        dropExtras(line, c, c + 1);
        line.cells[std::size_t(c)].ch = VtCell::wideTail;
    }
    return 1;
}

int VtScreen::scrollRect(VTermRect rect, int downward, int rightward, void* user) {
    static_cast<VtScreen*>(user)->scroll(rect, downward, rightward);
    return 1;
}

void VtScreen::scroll(VTermRect rect, int downward, int rightward) {
    rect.start_row = std::max(rect.start_row, 0);
    rect.end_row = std::min(rect.end_row, m_rows);
    rect.start_col = std::max(rect.start_col, 0);
    rect.end_col = std::min(rect.end_col, m_columns);
    if (rect.start_row >= rect.end_row || rect.start_col >= rect.end_col)
        return;
    if (std::abs(downward) >= rect.end_row - rect.start_row || std::abs(rightward) >= rect.end_col - rect.start_col) {
        erase(rect, false);
        return;
    }
    VTermRect dest = rect, src = rect, exposed = rect;
    splitAxis(rightward, dest.start_col, dest.end_col, src.start_col, src.end_col, exposed.start_col, exposed.end_col);
    splitAxis(downward, dest.start_row, dest.end_row, src.start_row, src.end_row, exposed.start_row, exposed.end_row);
    // Rows moving off the top of the primary screen, whole, go to the scrollback.
    if (dest.start_row == 0 && dest.start_col == 0 && dest.end_col == m_columns && primaryActive())
        pushTopRows(src.start_row);
    if (rightward == 0 && rect.start_col == 0 && rect.end_col == m_columns)
        moveRows(rect.start_row, rect.end_row, downward);
    else
        move(dest, src);
    erase(exposed, false);
}

void VtScreen::pushTopRows(int count) {
    for (int r = 0; r < count; ++r) {
        VtRow& top = row(r);
        finishRow(top);
        m_hooks.pushLine(top);
        // The row handed back is erased where it ends up.
        top.extras.clear();
        top.cells.resize(std::size_t(m_columns));
    }
}

void VtScreen::moveRows(int first, int last, int downward) {
    Buffer& buffer = *m_active;
    if (first == 0 && last == m_rows) {
        buffer.top = (buffer.top + std::size_t(downward + m_rows)) % std::size_t(m_rows);
        return;
    }
    if (downward > 0) {
        for (int r = first; r < last - downward; ++r)
            std::swap(row(r), row(r + downward));
    } else {
        for (int r = last - 1; r >= first - downward; --r)
            std::swap(row(r), row(r + downward));
    }
}

void VtScreen::move(VTermRect dest, VTermRect src) {
    const int height = dest.end_row - dest.start_row;
    const int width = dest.end_col - dest.start_col;
    const int downward = src.start_row - dest.start_row;
    for (int i = 0; i < height; ++i) {
        // Upward moves go top first and downward ones bottom first, so no source is overwritten
        // before it is read.
        const int k = downward < 0 ? height - 1 - i : i;
        const VtRow& source = row(src.start_row + k);
        const auto from = source.cells.begin() + src.start_col;
        const std::vector<VtCell> cells(from, from + width);
        std::u32string extras;
        if (!source.extras.empty()) {
            std::size_t count = 0;
            for (const VtCell& cell : cells)
                count += cell.extraCount;
            extras = source.extras.substr(extrasBefore(source, src.start_col), count);
        }
        VtRow& target = row(dest.start_row + k);
        dropExtras(target, dest.start_col, dest.end_col);
        std::copy(cells.begin(), cells.end(), target.cells.begin() + dest.start_col);
        if (!extras.empty())
            target.extras.insert(extrasBefore(target, dest.start_col), extras);
    }
}

int VtScreen::eraseRect(VTermRect rect, int selective, void* user) {
    static_cast<VtScreen*>(user)->erase(rect, selective != 0);
    return 1;
}

void VtScreen::erase(VTermRect rect, bool selective) {
    const VtCell blank = blankCell();
    const int first = std::max(rect.start_col, 0);
    const int last = std::min(rect.end_col, m_columns);
    for (int r = std::max(rect.start_row, 0); r < rect.end_row && r < m_rows; ++r) {
        VtRow& line = row(r);
        if (!selective) {
            dropExtras(line, first, last);
            std::fill(line.cells.begin() + first, line.cells.begin() + std::max(first, last), blank);
            continue;
        }
        for (int c = first; c < last; ++c) {
            if (line.cells[std::size_t(c)].flags & kProtected)
                continue;
            dropExtras(line, c, c + 1);
            line.cells[std::size_t(c)] = blank;
        }
    }
}

int VtScreen::setPenAttr(VTermAttr attr, VTermValue* value, void* user) {
    Pen& pen = static_cast<VtScreen*>(user)->m_pen;
    const auto set = [&](std::uint16_t flag, bool on) {
        pen.flags = std::uint16_t(on ? pen.flags | flag : pen.flags & ~flag);
    };
    switch (attr) {
    case VTERM_ATTR_BOLD: set(VtCell::bold, value->boolean); break;
    case VTERM_ATTR_UNDERLINE: set(VtCell::underline, value->number != 0); break;
    case VTERM_ATTR_ITALIC: set(VtCell::italic, value->boolean); break;
    case VTERM_ATTR_BLINK: set(VtCell::blink, value->boolean); break;
    case VTERM_ATTR_REVERSE: set(VtCell::inverse, value->boolean); break;
    case VTERM_ATTR_STRIKE: set(VtCell::strikethrough, value->boolean); break;
    case VTERM_ATTR_FOREGROUND: pen.fg = packVtermColor(value->color, true); break;
    case VTERM_ATTR_BACKGROUND: pen.bg = packVtermColor(value->color, false); break;
    default: break;
    }
    return 1;
}

int VtScreen::setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    if (prop == VTERM_PROP_ALTSCREEN)
        self->m_active = &self->m_buffers[value->boolean ? 1 : 0];
    else if (prop == VTERM_PROP_REVERSE)
        self->m_reverse = value->boolean;
    self->m_hooks.setTermProp(prop, *value);
    return 1;
}

int VtScreen::setLineInfo(int r, const VTermLineInfo* now, const VTermLineInfo* before, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    // A line turned double-width shows only its left half.
    if (now->doublewidth && !before->doublewidth)
        self->erase(VTermRect{r, r + 1, self->m_columns / 2, self->m_columns}, false);
    return 1;
}

int VtScreen::resize(int rows, int columns, VTermPos* delta, void* user) {
    auto* self = static_cast<VtScreen*>(user);
    const bool primary = self->primaryActive();
    const int oldRows = self->m_rows;
    // Fewer rows: blank rows below the cursor go first, then rows off the top into the scrollback.
    if (primary && rows < oldRows) {
        VTermPos cursor;
        vterm_state_get_cursorpos(self->m_state, &cursor);
        int r = oldRows - 1;
        while (r >= rows && isBlank(self->row(r)) && cursor.row != r)
            --r;
        // libvterm's screen layer pushes them all and leaves the cursor above the screen, where
        // the next erase writes outside the cells; the cursor's row stays on screen here.
        const int lost = std::min(r + 1 - rows, cursor.row);
        if (lost > 0) {
            self->scroll(VTermRect{0, oldRows, 0, self->m_columns}, lost, 0);
            delta->row -= lost;
        }
    }
    for (Buffer& buffer : self->m_buffers)
        self->resizeBuffer(buffer, rows, columns);
    self->m_rows = rows;
    self->m_columns = columns;
    // More rows: the newest scrollback rows come back at the top.
    for (int added = oldRows; primary && added < rows; ++added) {
        VtRow popped;
        if (!self->m_hooks.popLine(popped))
            break;
        self->scroll(VTermRect{0, rows, 0, columns}, -1, 0);
        if (popped.cells.size() > std::size_t(columns))
            dropExtras(popped, columns, int(popped.cells.size()));
        popped.cells.resize(std::size_t(columns));
        // It was read out with the screen-wide reverse applied; the screen keeps cells without.
        if (self->m_reverse)
            for (VtCell& cell : popped.cells)
                cell.flags ^= VtCell::inverse;
        self->row(0) = std::move(popped);
        ++delta->row;
    }
    return 1;
}

void VtScreen::resizeBuffer(Buffer& buffer, int rows, int columns) {
    const VtCell blank = blankCell();
    std::vector<VtRow> resized(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        VtRow& line = resized[std::size_t(r)];
        if (std::size_t(r) < buffer.rows.size()) {
            line = std::move(row(buffer, r));
            if (line.cells.size() > std::size_t(columns))
                dropExtras(line, columns, int(line.cells.size()));
        }
        line.cells.resize(std::size_t(columns), blank);
    }
    buffer.rows = std::move(resized);
    buffer.top = 0;
}

} // namespace kelvra::ghosttyvt
