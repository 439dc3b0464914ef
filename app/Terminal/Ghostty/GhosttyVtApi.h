#pragma once

// The libghostty-vt calls the grid engine makes, declared with the data keys and records it
// exchanges. The build links either an installed libghostty-vt or our own implementation of
// these calls over libvterm (Terminal/Ghostty/Libvterm); the engine is written against this
// header alone.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t GhosttyResult; // 0 is success
#define GHOSTTY_SUCCESS 0
#define GHOSTTY_OUT_OF_MEMORY (-1)
#define GHOSTTY_INVALID_VALUE (-2)

typedef struct GhosttyAllocator GhosttyAllocator;
typedef struct GhosttyTerminalImpl* GhosttyTerminal;
typedef struct GhosttyRenderStateImpl* GhosttyRenderState;
typedef struct GhosttyRenderStateRowIteratorImpl* GhosttyRenderStateRowIterator;
typedef struct GhosttyRenderStateRowCellsImpl* GhosttyRenderStateRowCells;
// A cell by value, as row cells key 1 gives it; read with ghostty_cell_get.
typedef uint64_t GhosttyCell;

typedef struct {
    uint16_t cols;
    uint16_t rows;
    size_t max_scrollback; // rows kept above the screen
} GhosttyTerminalOptions;

// Terminal get keys.
enum {
    GHOSTTY_TERMINAL_DATA_CURSOR_X = 3,       // uint16_t
    GHOSTTY_TERMINAL_DATA_CURSOR_Y = 4,       // uint16_t
    GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN = 6,  // int32_t, 1 = alternate
    GHOSTTY_TERMINAL_DATA_CURSOR_VISIBLE = 7, // bool
    GHOSTTY_TERMINAL_DATA_SCROLLBAR = 9,      // GhosttyTerminalScrollbar
};

enum { GHOSTTY_TERMINAL_SCREEN_PRIMARY = 0, GHOSTTY_TERMINAL_SCREEN_ALTERNATE = 1 };

typedef struct {
    uint64_t total;  // every kept row, scrollback and screen
    uint64_t offset; // absolute row of the viewport's first row
    uint64_t len;    // rows in the viewport
} GhosttyTerminalScrollbar;

enum {
    GHOSTTY_SCROLL_VIEWPORT_TOP = 0,
    GHOSTTY_SCROLL_VIEWPORT_BOTTOM = 1,
    GHOSTTY_SCROLL_VIEWPORT_DELTA = 2,
};

typedef struct {
    int32_t tag;
    int64_t delta; // rows, negative toward older rows; read for DELTA only
} GhosttyTerminalScrollViewport;

// Render state get keys.
enum {
    GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR = 4,             // in/out GhosttyRenderStateRowIterator
    GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE = 10,     // int32_t
    GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE = 11,          // bool
    GHOSTTY_RENDER_STATE_DATA_CURSOR_BLINKING = 12,         // bool
    GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE = 14, // bool
    GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X = 15,       // uint16_t
    GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y = 16,       // uint16_t
};

enum {
    GHOSTTY_CURSOR_STYLE_BAR = 0,
    GHOSTTY_CURSOR_STYLE_BLOCK = 1,
    GHOSTTY_CURSOR_STYLE_UNDERLINE = 2,
    GHOSTTY_CURSOR_STYLE_BLOCK_HOLLOW = 3,
};

// Row get keys.
enum { GHOSTTY_RENDER_STATE_ROW_DATA_CELLS = 3 }; // in/out GhosttyRenderStateRowCells

// Row cells get keys.
enum {
    GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW = 1,       // GhosttyCell
    GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE = 2,     // GhosttyStyle, size field set by the caller
    GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING = 8, // bool
    GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_UTF8 = 9, // GhosttyBuffer
};

enum {
    GHOSTTY_STYLE_COLOR_NONE = 0,
    GHOSTTY_STYLE_COLOR_PALETTE = 1,
    GHOSTTY_STYLE_COLOR_RGB = 2,
};

typedef struct {
    uint8_t r;
    uint8_t g;
    uint8_t b;
} GhosttyColorRgb;

typedef struct {
    int32_t tag;
    union {
        uint8_t palette;
        GhosttyColorRgb rgb;
        uint64_t padding;
    } value;
} GhosttyStyleColor;

typedef struct {
    size_t size; // sizeof(GhosttyStyle), set by the caller
    GhosttyStyleColor fg_color;
    GhosttyStyleColor bg_color;
    GhosttyStyleColor underline_color;
    bool bold;
    bool italic;
    bool faint;
    bool blink;
    bool inverse;
    bool invisible;
    bool strikethrough;
    bool overline;
    int32_t underline; // 0 none
} GhosttyStyle;

typedef struct {
    uint8_t* ptr;
    size_t cap;
    size_t len; // written by the call
} GhosttyBuffer;

// Cell get keys.
enum {
    GHOSTTY_CELL_DATA_CONTENT_TAG = 2,    // int32_t
    GHOSTTY_CELL_DATA_WIDE = 3,           // int32_t, a GHOSTTY_CELL_WIDE_* value
    GHOSTTY_CELL_DATA_COLOR_PALETTE = 10, // uint8_t
    GHOSTTY_CELL_DATA_COLOR_RGB = 11,     // GhosttyColorRgb
};

// What part of a character a cell holds. A wide character takes two cells: its own and the
// spacer tail after it; a spacer head ends a row whose wide character did not fit and wrapped.
enum {
    GHOSTTY_CELL_WIDE_NARROW = 0,
    GHOSTTY_CELL_WIDE_WIDE = 1,
    GHOSTTY_CELL_WIDE_SPACER_TAIL = 2,
    GHOSTTY_CELL_WIDE_SPACER_HEAD = 3,
};

enum {
    GHOSTTY_CELL_CONTENT_CODEPOINT = 0,
    GHOSTTY_CELL_CONTENT_CODEPOINT_GRAPHEME = 1,
    GHOSTTY_CELL_CONTENT_BG_COLOR_PALETTE = 2,
    GHOSTTY_CELL_CONTENT_BG_COLOR_RGB = 3,
};

GhosttyResult ghostty_terminal_new(const GhosttyAllocator* allocator, GhosttyTerminal* terminal,
                                   GhosttyTerminalOptions options);
void ghostty_terminal_free(GhosttyTerminal terminal);
void ghostty_terminal_reset(GhosttyTerminal terminal);
GhosttyResult ghostty_terminal_resize(GhosttyTerminal terminal, uint16_t cols, uint16_t rows, uint32_t cell_width_px,
                                      uint32_t cell_height_px);
void ghostty_terminal_vt_write(GhosttyTerminal terminal, const uint8_t* data, size_t len);
GhosttyResult ghostty_terminal_get(GhosttyTerminal terminal, int32_t key, void* out);
GhosttyResult ghostty_terminal_scroll_viewport(GhosttyTerminal terminal, const GhosttyTerminalScrollViewport* scroll);

GhosttyResult ghostty_render_state_new(const GhosttyAllocator* allocator, GhosttyRenderState* state);
void ghostty_render_state_free(GhosttyRenderState state);
GhosttyResult ghostty_render_state_update(GhosttyRenderState state, GhosttyTerminal terminal);
GhosttyResult ghostty_render_state_get(GhosttyRenderState state, int32_t key, void* out);

GhosttyResult ghostty_render_state_row_iterator_new(const GhosttyAllocator* allocator,
                                                    GhosttyRenderStateRowIterator* iterator);
void ghostty_render_state_row_iterator_free(GhosttyRenderStateRowIterator iterator);
bool ghostty_render_state_row_iterator_next(GhosttyRenderStateRowIterator iterator);
GhosttyResult ghostty_render_state_row_get(GhosttyRenderStateRowIterator iterator, int32_t key, void* out);

GhosttyResult ghostty_render_state_row_cells_new(const GhosttyAllocator* allocator, GhosttyRenderStateRowCells* cells);
void ghostty_render_state_row_cells_free(GhosttyRenderStateRowCells cells);
bool ghostty_render_state_row_cells_next(GhosttyRenderStateRowCells cells);
GhosttyResult ghostty_render_state_row_cells_get(GhosttyRenderStateRowCells cells, int32_t key, void* out);

GhosttyResult ghostty_cell_get(GhosttyCell cell, int32_t key, void* out);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(GhosttyStyle) == 72);
static_assert(offsetof(GhosttyStyle, fg_color) == 8 && offsetof(GhosttyStyle, bg_color) == 24);
static_assert(offsetof(GhosttyStyle, bold) == 56 && offsetof(GhosttyStyle, inverse) == 60);
static_assert(offsetof(GhosttyStyle, strikethrough) == 62 && offsetof(GhosttyStyle, underline) == 64);
static_assert(offsetof(GhosttyStyleColor, value) == 8);
#endif
