#include "Terminal/Ghostty/GhosttyVT.h"

#include <algorithm>

#include "core/Utf8.h"

namespace kelvra {

namespace {

constexpr std::int64_t kMaxCells = 65535;
constexpr std::size_t kMaxScrollback = 10000;

std::uint16_t librarySize(std::int64_t value) { return std::uint16_t(std::clamp<std::int64_t>(value, 0, kMaxCells)); }

TermColor styleColor(const GhosttyStyleColor& color) {
    switch (color.tag) {
    case GHOSTTY_STYLE_COLOR_PALETTE: return TermColor::ansi(color.value.palette);
    case GHOSTTY_STYLE_COLOR_RGB: return TermColor::rgb(color.value.rgb.r, color.value.rgb.g, color.value.rgb.b);
    default: return TermColor::standard();
    }
}

} // namespace

std::unique_ptr<GhosttyVT> GhosttyVT::create(std::int64_t columns, std::int64_t rows) {
    GhosttyTerminal terminal = nullptr;
    const GhosttyTerminalOptions options{librarySize(columns), librarySize(rows), kMaxScrollback};
    if (ghostty_terminal_new(nullptr, &terminal, options) != GHOSTTY_SUCCESS || !terminal)
        return nullptr;
    GhosttyRenderState renderState = nullptr;
    if (ghostty_render_state_new(nullptr, &renderState) != GHOSTTY_SUCCESS || !renderState) {
        ghostty_terminal_free(terminal);
        return nullptr;
    }
    GhosttyRenderStateRowIterator rowIterator = nullptr;
    if (ghostty_render_state_row_iterator_new(nullptr, &rowIterator) != GHOSTTY_SUCCESS || !rowIterator) {
        ghostty_render_state_free(renderState);
        ghostty_terminal_free(terminal);
        return nullptr;
    }
    GhosttyRenderStateRowCells rowCells = nullptr;
    if (ghostty_render_state_row_cells_new(nullptr, &rowCells) != GHOSTTY_SUCCESS || !rowCells) {
        ghostty_render_state_row_iterator_free(rowIterator);
        ghostty_render_state_free(renderState);
        ghostty_terminal_free(terminal);
        return nullptr;
    }
    return std::unique_ptr<GhosttyVT>(new GhosttyVT(terminal, renderState, rowIterator, rowCells));
}

GhosttyVT::GhosttyVT(GhosttyTerminal terminal, GhosttyRenderState renderState, GhosttyRenderStateRowIterator rowIterator,
                     GhosttyRenderStateRowCells rowCells)
    : m_terminal(terminal), m_renderState(renderState), m_rowIterator(rowIterator), m_rowCells(rowCells) {}

GhosttyVT::~GhosttyVT() {
    if (m_rowCells)
        ghostty_render_state_row_cells_free(m_rowCells);
    if (m_rowIterator)
        ghostty_render_state_row_iterator_free(m_rowIterator);
    if (m_renderState)
        ghostty_render_state_free(m_renderState);
    if (m_terminal)
        ghostty_terminal_free(m_terminal);
}

void GhosttyVT::write(std::string_view bytes) {
    if (!m_terminal)
        return;
    ghostty_terminal_vt_write(m_terminal, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    refreshCursor();
}

void GhosttyVT::resize(std::int64_t columns, std::int64_t rows) {
    if (!m_terminal)
        return;
    ghostty_terminal_resize(m_terminal, librarySize(columns), librarySize(rows), 8, 16);
    refreshCursor();
}

void GhosttyVT::reset() {
    if (!m_terminal)
        return;
    ghostty_terminal_reset(m_terminal);
    refreshCursor();
}

void GhosttyVT::refreshCursor() {
    if (!m_terminal)
        return;
    std::uint16_t column = 0, row = 0;
    bool visible = false;
    if (ghostty_terminal_get(m_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_X, &column) == GHOSTTY_SUCCESS)
        m_cursorCol = column;
    if (ghostty_terminal_get(m_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_Y, &row) == GHOSTTY_SUCCESS)
        m_cursorRow = row;
    if (ghostty_terminal_get(m_terminal, GHOSTTY_TERMINAL_DATA_CURSOR_VISIBLE, &visible) == GHOSTTY_SUCCESS)
        m_cursorVisible = visible;
}

void GhosttyVT::refreshViewportCursor() {
    std::int32_t style = GHOSTTY_CURSOR_STYLE_BLOCK;
    bool blinking = true;
    ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE, &style);
    ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_BLINKING, &blinking);
    using Shape = TerminalCursorAppearance::Shape;
    const Shape shape = style == GHOSTTY_CURSOR_STYLE_BAR            ? Shape::bar
                        : style == GHOSTTY_CURSOR_STYLE_UNDERLINE    ? Shape::underline
                        : style == GHOSTTY_CURSOR_STYLE_BLOCK_HOLLOW ? Shape::hollow
                                                                     : Shape::block;
    m_cursorAppearance = {shape, blinking};

    bool visible = false, inViewport = false;
    ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE, &visible);
    ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE, &inViewport);
    if (visible && inViewport) {
        std::uint16_t x = 0, y = 0;
        ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, &x);
        ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y, &y);
        m_viewportCursor = GridCursorPosition{y, x};
    } else {
        m_viewportCursor.reset();
    }
}

std::optional<GhosttyTerminalScrollbar> GhosttyVT::scrollbar() const {
    GhosttyTerminalScrollbar bar{};
    if (!m_terminal || ghostty_terminal_get(m_terminal, GHOSTTY_TERMINAL_DATA_SCROLLBAR, &bar) != GHOSTTY_SUCCESS)
        return std::nullopt;
    return bar;
}

bool GhosttyVT::alternateScreenActive() const {
    std::int32_t screen = GHOSTTY_TERMINAL_SCREEN_PRIMARY;
    return m_terminal && ghostty_terminal_get(m_terminal, GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN, &screen) == GHOSTTY_SUCCESS &&
           screen == GHOSTTY_TERMINAL_SCREEN_ALTERNATE;
}

bool GhosttyVT::scrollViewport(ScrollTarget target) {
    if (!m_terminal)
        return false;
    const auto before = scrollbar();
    GhosttyTerminalScrollViewport scroll{};
    switch (target.kind) {
    case ScrollTarget::Kind::top: scroll.tag = GHOSTTY_SCROLL_VIEWPORT_TOP; break;
    case ScrollTarget::Kind::bottom: scroll.tag = GHOSTTY_SCROLL_VIEWPORT_BOTTOM; break;
    case ScrollTarget::Kind::delta:
        scroll.tag = GHOSTTY_SCROLL_VIEWPORT_DELTA;
        scroll.delta = target.rows;
        break;
    }
    ghostty_terminal_scroll_viewport(m_terminal, &scroll);
    const auto after = scrollbar();
    if (before && after)
        return before->offset != after->offset;
    // One read failing and the other not: the viewport may have moved, so say it did.
    return before.has_value() != after.has_value();
}

GhosttyVT::Viewport GhosttyVT::snapshotViewport() {
    Viewport viewport;
    if (!m_terminal || !m_renderState || !m_rowIterator || !m_rowCells)
        return viewport;
    if (ghostty_render_state_update(m_renderState, m_terminal) != GHOSTTY_SUCCESS)
        return viewport;
    refreshViewportCursor();
    if (ghostty_render_state_get(m_renderState, GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR, &m_rowIterator) != GHOSTTY_SUCCESS)
        return viewport;
    while (ghostty_render_state_row_iterator_next(m_rowIterator)) {
        GridWideCharacters& wide = viewport.wideCharacters.emplace_back();
        if (ghostty_render_state_row_get(m_rowIterator, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS, &m_rowCells) != GHOSTTY_SUCCESS)
            viewport.lines.emplace_back();
        else
            viewport.lines.push_back(readRow(m_rowCells, wide));
    }
    return viewport;
}

std::optional<GhosttyCell> GhosttyVT::rawCell(GhosttyRenderStateRowCells cells) {
    GhosttyCell cell = 0;
    if (ghostty_render_state_row_cells_get(cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW, &cell) != GHOSTTY_SUCCESS)
        return std::nullopt;
    return cell;
}

bool GhosttyVT::isSpacerTail(GhosttyRenderStateRowCells cells) {
    const auto cell = rawCell(cells);
    std::int32_t kind = GHOSTTY_CELL_WIDE_NARROW;
    return cell && ghostty_cell_get(*cell, GHOSTTY_CELL_DATA_WIDE, &kind) == GHOSTTY_SUCCESS &&
           kind == GHOSTTY_CELL_WIDE_SPACER_TAIL;
}

StyledLine GhosttyVT::readRow(GhosttyRenderStateRowCells cells, GridWideCharacters& wide) {
    std::vector<StyledRun> runs;
    StyledRun current{"", TextStyle::plain()};
    std::size_t pendingBlanks = 0;
    auto closeCurrent = [&] {
        if (!current.text.empty())
            runs.push_back(std::move(current));
        current = StyledRun{};
    };
    std::string text;
    // Characters the line holds so far, pending blanks included.
    std::int64_t characters = 0;
    while (ghostty_render_state_row_cells_next(cells)) {
        // The right half of a wide character: the character before it covers this column too.
        if (isSpacerTail(cells)) {
            if (characters > 0)
                wide.push_back(characters - 1);
            continue;
        }
        ++characters;
        TextStyle style = TextStyle::plain();
        bool hasStyling = false;
        GhosttyStyle record{};
        record.size = sizeof record;
        if (ghostty_render_state_row_cells_get(cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING, &hasStyling) ==
                GHOSTTY_SUCCESS &&
            hasStyling &&
            ghostty_render_state_row_cells_get(cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE, &record) == GHOSTTY_SUCCESS) {
            style.foreground = styleColor(record.fg_color);
            style.background = styleColor(record.bg_color);
            style.bold = record.bold;
            style.dim = record.faint;
            style.italic = record.italic;
            style.underline = record.underline != 0;
            style.strikethrough = record.strikethrough;
            style.inverse = record.inverse;
        }

        GhosttyBuffer buffer{m_textBuffer.data(), m_textBuffer.size(), 0};
        text.clear();
        if (ghostty_render_state_row_cells_get(cells, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_UTF8, &buffer) ==
                GHOSTTY_SUCCESS &&
            buffer.len > 0)
            text = toValidUtf8(std::string_view(reinterpret_cast<const char*>(m_textBuffer.data()),
                                                std::min(buffer.len, m_textBuffer.size())));

        if (text.empty()) {
            if (const auto background = contentBackground(cells))
                style.background = *background;
            if (style == TextStyle::plain()) {
                ++pendingBlanks;
                continue;
            }
            text.assign(1, ' '); // not = " ", which GCC 12 misreads as an overlapping copy (-Wrestrict)
        }
        if (pendingBlanks > 0) {
            if (current.style == TextStyle::plain()) {
                current.text.append(pendingBlanks, ' ');
            } else {
                closeCurrent();
                current = StyledRun{std::string(pendingBlanks, ' '), TextStyle::plain()};
            }
            pendingBlanks = 0;
        }
        if (style == current.style) {
            current.text += text;
        } else {
            closeCurrent();
            current = StyledRun{text, style};
        }
    }
    closeCurrent();
    // A wide character among the trailing blanks that were dropped is no longer in the line.
    const std::int64_t kept = characters - std::int64_t(pendingBlanks);
    wide.erase(std::lower_bound(wide.begin(), wide.end(), kept), wide.end());
    return StyledLine(std::move(runs));
}

std::optional<TermColor> GhosttyVT::contentBackground(GhosttyRenderStateRowCells cells) {
    const auto cell = rawCell(cells);
    std::int32_t tag = 0;
    if (!cell || ghostty_cell_get(*cell, GHOSTTY_CELL_DATA_CONTENT_TAG, &tag) != GHOSTTY_SUCCESS)
        return std::nullopt;
    if (tag == GHOSTTY_CELL_CONTENT_BG_COLOR_RGB) {
        GhosttyColorRgb rgb{};
        if (ghostty_cell_get(*cell, GHOSTTY_CELL_DATA_COLOR_RGB, &rgb) != GHOSTTY_SUCCESS)
            return std::nullopt;
        return TermColor::rgb(rgb.r, rgb.g, rgb.b);
    }
    if (tag == GHOSTTY_CELL_CONTENT_BG_COLOR_PALETTE) {
        std::uint8_t index = 0;
        if (ghostty_cell_get(*cell, GHOSTTY_CELL_DATA_COLOR_PALETTE, &index) != GHOSTTY_SUCCESS)
            return std::nullopt;
        return TermColor::ansi(index);
    }
    return std::nullopt;
}

std::pair<std::vector<std::string>, std::int64_t> GhosttyVT::fullBufferLines() {
    const auto bar = m_terminal ? scrollbar() : std::nullopt;
    if (!bar) {
        std::vector<std::string> lines;
        for (const StyledLine& line : snapshotViewport().lines)
            lines.push_back(line.plainText());
        return {std::move(lines), 0};
    }
    const std::uint64_t total = bar->total;
    const std::uint64_t original = bar->offset;
    const auto page = std::int64_t(std::max<std::uint64_t>(bar->len, 1));
    std::vector<std::string> lines;
    lines.reserve(std::size_t(total));
    std::uint64_t needed = 0;

    scrollViewport(ScrollTarget::top());
    while (needed < total) {
        const auto here = scrollbar();
        if (!here)
            break;
        const std::vector<StyledLine> viewport = snapshotViewport().lines;
        for (std::size_t i = 0; i < viewport.size(); ++i) {
            const std::uint64_t absolute = here->offset + i;
            if (absolute < needed || absolute >= total)
                continue;
            if (lines.size() < absolute)
                lines.resize(std::size_t(absolute));
            if (lines.size() == absolute)
                lines.push_back(viewport[i].plainText());
            needed = std::max(needed, absolute + 1);
        }
        const std::uint64_t before = here->offset;
        scrollViewport(ScrollTarget::delta(page));
        const auto after = scrollbar();
        if (!after || after->offset == before)
            break;
    }
    lines.resize(std::size_t(total));

    scrollViewport(ScrollTarget::top());
    if (original >= 1)
        scrollViewport(ScrollTarget::delta(std::int64_t(original)));
    return {std::move(lines), std::int64_t(original)};
}

} // namespace kelvra
