#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Terminal/Ghostty/GhosttyVtApi.h"
#include "Terminal/GridEngine.h"
#include "Terminal/StyledText.h"

namespace kelvra {

// Owns the libghostty-vt objects of one GhosttyGridEngine and makes every call into the
// library: writes, resizes, resets, viewport scrolls and reading the viewport back as styled
// lines. Keeps the cursor as last read. Created and owned by GhosttyGridEngine; main thread only.
class GhosttyVT final {
public:
    struct ScrollTarget {
        enum class Kind { top, bottom, delta };
        Kind kind = Kind::bottom;
        std::int64_t rows = 0;

        static ScrollTarget top() { return {Kind::top, 0}; }
        static ScrollTarget bottom() { return {Kind::bottom, 0}; }
        static ScrollTarget delta(std::int64_t rows) { return {Kind::delta, rows}; }
    };

    // None when the library cannot create its terminal or any of its render objects; whatever
    // was created is freed again.
    static std::unique_ptr<GhosttyVT> create(std::int64_t columns, std::int64_t rows);
    ~GhosttyVT();
    GhosttyVT(const GhosttyVT&) = delete;
    GhosttyVT& operator=(const GhosttyVT&) = delete;

    bool hasTerminal() const { return m_terminal != nullptr; }
    // Writes output bytes and refreshes the cursor.
    void write(std::string_view bytes);
    // Sizes above the library's 16-bit limit are passed as 65535.
    void resize(std::int64_t columns, std::int64_t rows);
    void reset();
    void refreshCursor();
    void refreshViewportCursor();
    // Whether the viewport moved.
    bool scrollViewport(ScrollTarget target);
    std::optional<GhosttyTerminalScrollbar> scrollbar() const;
    bool alternateScreenActive() const;

    // The viewport rows, each with its wide characters.
    struct Viewport {
        std::vector<StyledLine> lines;
        std::vector<GridWideCharacters> wideCharacters; // one entry per line
    };

    // The viewport; no rows when the render state cannot be read.
    Viewport snapshotViewport();
    // Every kept row as plain text, oldest first, and the absolute row of the viewport top. The
    // viewport is paged through the buffer and put back where it was.
    std::pair<std::vector<std::string>, std::int64_t> fullBufferLines();

    std::int64_t cursorRow() const { return m_cursorRow; }
    std::int64_t cursorCol() const { return m_cursorCol; }
    bool cursorVisible() const { return m_cursorVisible; }
    TerminalCursorAppearance cursorAppearance() const { return m_cursorAppearance; }
    std::optional<GridCursorPosition> viewportCursor() const { return m_viewportCursor; }

private:
    GhosttyVT(GhosttyTerminal terminal, GhosttyRenderState renderState, GhosttyRenderStateRowIterator rowIterator,
              GhosttyRenderStateRowCells rowCells);

    // The row's styled line; the position of each character followed by a spacer tail goes to
    // `wide`. The spacer itself adds nothing to the text.
    StyledLine readRow(GhosttyRenderStateRowCells cells, GridWideCharacters& wide);
    // The current cell by value, for cell get; none when the call fails.
    static std::optional<GhosttyCell> rawCell(GhosttyRenderStateRowCells cells);
    static bool isSpacerTail(GhosttyRenderStateRowCells cells);
    static std::optional<TermColor> contentBackground(GhosttyRenderStateRowCells cells);

    GhosttyTerminal m_terminal = nullptr;
    GhosttyRenderState m_renderState = nullptr;
    GhosttyRenderStateRowIterator m_rowIterator = nullptr;
    GhosttyRenderStateRowCells m_rowCells = nullptr;
    std::int64_t m_cursorRow = 0;
    std::int64_t m_cursorCol = 0;
    bool m_cursorVisible = true;
    TerminalCursorAppearance m_cursorAppearance;
    std::optional<GridCursorPosition> m_viewportCursor;
    // Reused for every cell's text.
    std::array<std::uint8_t, 64> m_textBuffer{};
};

} // namespace kelvra
