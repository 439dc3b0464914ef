// Our implementation of the libghostty-vt calls over libvterm. Handles are pointers to the
// objects below; every call checks its handle and its output pointer and answers with a result
// code instead of crashing.
#include <cstring>
#include <new>

#include "Terminal/Ghostty/GhosttyVtApi.h"
#include "Terminal/Ghostty/Libvterm/GhosttyVtFaults.h"
#include "Terminal/Ghostty/Libvterm/VtRenderState.h"
#include "Terminal/Ghostty/Libvterm/VtTerminal.h"
#include "Terminal/Grapheme.h"

using kelvra::ghosttyvt::VtCell;
using kelvra::ghosttyvt::VtColorKind;
using kelvra::ghosttyvt::VtRenderState;
using kelvra::ghosttyvt::VtRow;
using kelvra::ghosttyvt::VtTerminal;

struct GhosttyTerminalImpl {
    GhosttyTerminalImpl(int columns, int rows, std::size_t maxScrollback) : terminal(columns, rows, maxScrollback) {}
    VtTerminal terminal;
};

struct GhosttyRenderStateImpl {
    VtRenderState state;
};

struct GhosttyRenderStateRowIteratorImpl {
    const VtRenderState* state = nullptr;
    std::size_t next = 0; // index of the row the next call makes current
};

struct GhosttyRenderStateRowCellsImpl {
    const VtRow* row = nullptr;
    std::size_t next = 0;
    std::size_t extraOffset = 0; // where the current cell's extra code points start
};

namespace kelvra::ghosttyvt {

namespace {

int g_creationsBeforeFailure = -1;
int g_liveObjects = 0;

bool creationAllowed() {
    if (g_creationsBeforeFailure < 0)
        return true;
    if (g_creationsBeforeFailure == 0)
        return false;
    --g_creationsBeforeFailure;
    return true;
}

} // namespace

void failObjectCreationAfter(int successfulCreations) { g_creationsBeforeFailure = successfulCreations; }

int liveObjects() { return g_liveObjects; }

template <typename Object, typename... Args>
GhosttyResult createObject(Object** out, Args&&... args) {
    if (!out)
        return GHOSTTY_INVALID_VALUE;
    *out = nullptr;
    if (!creationAllowed())
        return GHOSTTY_OUT_OF_MEMORY;
    *out = new (std::nothrow) Object(std::forward<Args>(args)...);
    if (!*out)
        return GHOSTTY_OUT_OF_MEMORY;
    ++g_liveObjects;
    return GHOSTTY_SUCCESS;
}

template <typename Object>
void freeObject(Object* object) {
    if (!object)
        return;
    delete object;
    --g_liveObjects;
}

} // namespace kelvra::ghosttyvt

namespace {

constexpr int kWideShift = 56;

// A cell by value: content tag in bits 0-7, background colour (palette index or 0xRRGGBB) in
// bits 8-31, first code point in bits 32-55 (code points take 21), wide kind in bits 56-57.
GhosttyCell packCell(const VtCell& cell) {
    std::uint64_t tag = cell.extraCount > 0 ? GHOSTTY_CELL_CONTENT_CODEPOINT_GRAPHEME : GHOSTTY_CELL_CONTENT_CODEPOINT;
    std::uint64_t color = 0;
    const bool empty = cell.ch == 0 || cell.ch == VtCell::wideTail;
    // A blank cell whose only property is a background colour, as an erase with a coloured
    // background leaves it.
    if (empty && cell.fg == 0 && cell.flags == 0 && cell.bg != 0) {
        const VtColorKind kind = kelvra::ghosttyvt::colorKind(cell.bg);
        if (kind == VtColorKind::palette || kind == VtColorKind::rgb) {
            tag = kind == VtColorKind::palette ? GHOSTTY_CELL_CONTENT_BG_COLOR_PALETTE : GHOSTTY_CELL_CONTENT_BG_COLOR_RGB;
            color = kelvra::ghosttyvt::colorValue(cell.bg);
        }
    }
    const std::uint64_t ch = empty ? 0 : cell.ch;
    const std::uint64_t wide = cell.ch == VtCell::wideTail ? GHOSTTY_CELL_WIDE_SPACER_TAIL
                               : cell.width > 1            ? GHOSTTY_CELL_WIDE_WIDE
                                                           : GHOSTTY_CELL_WIDE_NARROW;
    return tag | color << 8 | ch << 32 | wide << kWideShift;
}

bool cellHasStyling(const VtCell& cell) {
    // A background-only blank carries its colour in its content, not in a style.
    if (!cell.hasStyling())
        return false;
    const auto tag = packCell(cell) & 0xFF;
    return tag != GHOSTTY_CELL_CONTENT_BG_COLOR_PALETTE && tag != GHOSTTY_CELL_CONTENT_BG_COLOR_RGB;
}

GhosttyStyleColor styleColor(std::uint32_t packed) {
    GhosttyStyleColor color{};
    switch (kelvra::ghosttyvt::colorKind(packed)) {
    case VtColorKind::palette:
        color.tag = GHOSTTY_STYLE_COLOR_PALETTE;
        color.value.palette = std::uint8_t(kelvra::ghosttyvt::colorValue(packed));
        break;
    case VtColorKind::rgb:
        color.tag = GHOSTTY_STYLE_COLOR_RGB;
        color.value.rgb = {std::uint8_t(kelvra::ghosttyvt::colorValue(packed) >> 16),
                           std::uint8_t(kelvra::ghosttyvt::colorValue(packed) >> 8),
                           std::uint8_t(kelvra::ghosttyvt::colorValue(packed))};
        break;
    case VtColorKind::standard:
        color.tag = GHOSTTY_STYLE_COLOR_NONE;
        break;
    }
    return color;
}

const VtCell* currentCell(const GhosttyRenderStateRowCellsImpl* cells) {
    if (!cells || !cells->row || cells->next == 0 || cells->next > cells->row->cells.size())
        return nullptr;
    return &cells->row->cells[cells->next - 1];
}

} // namespace

extern "C" {

GhosttyResult ghostty_terminal_new(const GhosttyAllocator*, GhosttyTerminal* terminal, GhosttyTerminalOptions options) {
    if (terminal)
        *terminal = nullptr;
    if (options.cols == 0 || options.rows == 0)
        return GHOSTTY_INVALID_VALUE;
    return kelvra::ghosttyvt::createObject(terminal, int(options.cols), int(options.rows), options.max_scrollback);
}

void ghostty_terminal_free(GhosttyTerminal terminal) { kelvra::ghosttyvt::freeObject(terminal); }

void ghostty_terminal_reset(GhosttyTerminal terminal) {
    if (terminal)
        terminal->terminal.reset();
}

GhosttyResult ghostty_terminal_resize(GhosttyTerminal terminal, uint16_t cols, uint16_t rows, uint32_t, uint32_t) {
    if (!terminal || cols == 0 || rows == 0)
        return GHOSTTY_INVALID_VALUE;
    terminal->terminal.resize(cols, rows);
    return GHOSTTY_SUCCESS;
}

void ghostty_terminal_vt_write(GhosttyTerminal terminal, const uint8_t* data, size_t len) {
    if (terminal && data)
        terminal->terminal.write(std::string_view(reinterpret_cast<const char*>(data), len));
}

GhosttyResult ghostty_terminal_get(GhosttyTerminal terminal, int32_t key, void* out) {
    if (!terminal || !out)
        return GHOSTTY_INVALID_VALUE;
    const VtTerminal& vt = terminal->terminal;
    switch (key) {
    case GHOSTTY_TERMINAL_DATA_CURSOR_X:
        *static_cast<uint16_t*>(out) = uint16_t(vt.cursorCol());
        return GHOSTTY_SUCCESS;
    case GHOSTTY_TERMINAL_DATA_CURSOR_Y:
        *static_cast<uint16_t*>(out) = uint16_t(vt.cursorRow());
        return GHOSTTY_SUCCESS;
    case GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN:
        *static_cast<int32_t*>(out) = vt.alternateScreen() ? GHOSTTY_TERMINAL_SCREEN_ALTERNATE : GHOSTTY_TERMINAL_SCREEN_PRIMARY;
        return GHOSTTY_SUCCESS;
    case GHOSTTY_TERMINAL_DATA_CURSOR_VISIBLE:
        *static_cast<bool*>(out) = vt.cursorVisible();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_TERMINAL_DATA_SCROLLBAR: {
        const auto bar = vt.scrollbar();
        *static_cast<GhosttyTerminalScrollbar*>(out) = {bar.total, bar.offset, bar.length};
        return GHOSTTY_SUCCESS;
    }
    default:
        return GHOSTTY_INVALID_VALUE;
    }
}

GhosttyResult ghostty_terminal_scroll_viewport(GhosttyTerminal terminal, const GhosttyTerminalScrollViewport* scroll) {
    if (!terminal || !scroll)
        return GHOSTTY_INVALID_VALUE;
    switch (scroll->tag) {
    case GHOSTTY_SCROLL_VIEWPORT_TOP: terminal->terminal.scrollToTop(); return GHOSTTY_SUCCESS;
    case GHOSTTY_SCROLL_VIEWPORT_BOTTOM: terminal->terminal.scrollToBottom(); return GHOSTTY_SUCCESS;
    case GHOSTTY_SCROLL_VIEWPORT_DELTA: terminal->terminal.scrollBy(scroll->delta); return GHOSTTY_SUCCESS;
    default: return GHOSTTY_INVALID_VALUE;
    }
}

GhosttyResult ghostty_render_state_new(const GhosttyAllocator*, GhosttyRenderState* state) {
    return kelvra::ghosttyvt::createObject(state);
}

void ghostty_render_state_free(GhosttyRenderState state) { kelvra::ghosttyvt::freeObject(state); }

GhosttyResult ghostty_render_state_update(GhosttyRenderState state, GhosttyTerminal terminal) {
    if (!state || !terminal)
        return GHOSTTY_INVALID_VALUE;
    state->state.update(terminal->terminal);
    return GHOSTTY_SUCCESS;
}

GhosttyResult ghostty_render_state_get(GhosttyRenderState state, int32_t key, void* out) {
    if (!state || !out || !state->state.updated())
        return GHOSTTY_INVALID_VALUE;
    const VtRenderState& rs = state->state;
    switch (key) {
    case GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR: {
        GhosttyRenderStateRowIterator iterator = *static_cast<GhosttyRenderStateRowIterator*>(out);
        if (!iterator)
            return GHOSTTY_INVALID_VALUE;
        iterator->state = &rs;
        iterator->next = 0;
        return GHOSTTY_SUCCESS;
    }
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE:
        *static_cast<int32_t*>(out) = rs.cursorStyle();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE:
        *static_cast<bool*>(out) = rs.cursorVisible();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_BLINKING:
        *static_cast<bool*>(out) = rs.cursorBlinking();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE:
        *static_cast<bool*>(out) = rs.cursorInViewport();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X:
        if (!rs.cursorInViewport())
            return GHOSTTY_INVALID_VALUE;
        *static_cast<uint16_t*>(out) = rs.cursorViewportX();
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y:
        if (!rs.cursorInViewport())
            return GHOSTTY_INVALID_VALUE;
        *static_cast<uint16_t*>(out) = rs.cursorViewportY();
        return GHOSTTY_SUCCESS;
    default:
        return GHOSTTY_INVALID_VALUE;
    }
}

GhosttyResult ghostty_render_state_row_iterator_new(const GhosttyAllocator*, GhosttyRenderStateRowIterator* iterator) {
    return kelvra::ghosttyvt::createObject(iterator);
}

void ghostty_render_state_row_iterator_free(GhosttyRenderStateRowIterator iterator) {
    kelvra::ghosttyvt::freeObject(iterator);
}

bool ghostty_render_state_row_iterator_next(GhosttyRenderStateRowIterator iterator) {
    if (!iterator || !iterator->state || iterator->next >= iterator->state->rows().size())
        return false;
    ++iterator->next;
    return true;
}

GhosttyResult ghostty_render_state_row_get(GhosttyRenderStateRowIterator iterator, int32_t key, void* out) {
    if (!iterator || !iterator->state || iterator->next == 0 || !out)
        return GHOSTTY_INVALID_VALUE;
    if (key != GHOSTTY_RENDER_STATE_ROW_DATA_CELLS)
        return GHOSTTY_INVALID_VALUE;
    GhosttyRenderStateRowCells cells = *static_cast<GhosttyRenderStateRowCells*>(out);
    if (!cells)
        return GHOSTTY_INVALID_VALUE;
    cells->row = &iterator->state->rows()[iterator->next - 1];
    cells->next = 0;
    cells->extraOffset = 0;
    return GHOSTTY_SUCCESS;
}

GhosttyResult ghostty_render_state_row_cells_new(const GhosttyAllocator*, GhosttyRenderStateRowCells* cells) {
    return kelvra::ghosttyvt::createObject(cells);
}

void ghostty_render_state_row_cells_free(GhosttyRenderStateRowCells cells) { kelvra::ghosttyvt::freeObject(cells); }

bool ghostty_render_state_row_cells_next(GhosttyRenderStateRowCells cells) {
    if (!cells || !cells->row || cells->next >= cells->row->cells.size())
        return false;
    if (const VtCell* previous = currentCell(cells))
        cells->extraOffset += previous->extraCount;
    ++cells->next;
    return true;
}

GhosttyResult ghostty_render_state_row_cells_get(GhosttyRenderStateRowCells cells, int32_t key, void* out) {
    const VtCell* cell = currentCell(cells);
    if (!cell || !out)
        return GHOSTTY_INVALID_VALUE;
    switch (key) {
    case GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW:
        *static_cast<GhosttyCell*>(out) = packCell(*cell);
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE: {
        auto* style = static_cast<GhosttyStyle*>(out);
        if (style->size < sizeof(GhosttyStyle))
            return GHOSTTY_INVALID_VALUE;
        std::memset(reinterpret_cast<char*>(style) + sizeof style->size, 0, sizeof(GhosttyStyle) - sizeof style->size);
        style->fg_color = styleColor(cell->fg);
        style->bg_color = styleColor(cell->bg);
        style->bold = cell->flags & VtCell::bold;
        style->italic = cell->flags & VtCell::italic;
        style->blink = cell->flags & VtCell::blink;
        style->inverse = cell->flags & VtCell::inverse;
        style->strikethrough = cell->flags & VtCell::strikethrough;
        style->underline = (cell->flags & VtCell::underline) ? 1 : 0;
        return GHOSTTY_SUCCESS;
    }
    case GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING:
        *static_cast<bool*>(out) = cellHasStyling(*cell);
        return GHOSTTY_SUCCESS;
    case GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_UTF8: {
        auto* buffer = static_cast<GhosttyBuffer*>(out);
        buffer->len = 0;
        if (cell->ch == 0 || cell->ch == VtCell::wideTail)
            return GHOSTTY_SUCCESS;
        std::string text;
        kelvra::Grapheme::appendUtf8(text, char32_t(cell->ch));
        for (std::size_t i = 0; i < cell->extraCount; ++i)
            kelvra::Grapheme::appendUtf8(text, cells->row->extras[cells->extraOffset + i]);
        if (!buffer->ptr || text.size() > buffer->cap)
            return GHOSTTY_OUT_OF_MEMORY;
        std::memcpy(buffer->ptr, text.data(), text.size());
        buffer->len = text.size();
        return GHOSTTY_SUCCESS;
    }
    default:
        return GHOSTTY_INVALID_VALUE;
    }
}

GhosttyResult ghostty_cell_get(GhosttyCell cell, int32_t key, void* out) {
    if (!out)
        return GHOSTTY_INVALID_VALUE;
    const auto tag = int32_t(cell & 0xFF);
    const auto color = uint32_t(cell >> 8) & 0xFFFFFF;
    switch (key) {
    case GHOSTTY_CELL_DATA_CONTENT_TAG:
        *static_cast<int32_t*>(out) = tag;
        return GHOSTTY_SUCCESS;
    case GHOSTTY_CELL_DATA_WIDE:
        *static_cast<int32_t*>(out) = int32_t(cell >> kWideShift & 0x3);
        return GHOSTTY_SUCCESS;
    case GHOSTTY_CELL_DATA_COLOR_PALETTE:
        if (tag != GHOSTTY_CELL_CONTENT_BG_COLOR_PALETTE)
            return GHOSTTY_INVALID_VALUE;
        *static_cast<uint8_t*>(out) = uint8_t(color);
        return GHOSTTY_SUCCESS;
    case GHOSTTY_CELL_DATA_COLOR_RGB:
        if (tag != GHOSTTY_CELL_CONTENT_BG_COLOR_RGB)
            return GHOSTTY_INVALID_VALUE;
        *static_cast<GhosttyColorRgb*>(out) = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
        return GHOSTTY_SUCCESS;
    default:
        return GHOSTTY_INVALID_VALUE;
    }
}

} // extern "C"
