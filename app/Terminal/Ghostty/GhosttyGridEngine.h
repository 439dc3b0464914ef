#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Terminal/GridEngine.h"

namespace kelvra {

class GhosttyVT;

// The grid engine on libghostty-vt: it is fed every raw output byte of the session, and the
// library keeps the primary screen with up to 10,000 rows of scrollback, the alternate screen,
// the cursor and the modes. This class adds the size, the change counter and the line cache;
// GhosttyVT makes the library calls. Created by makeGridEngine for a session, which owns it;
// main thread only.
class GhosttyGridEngine final : public GridEngine {
public:
    // None when the library cannot create its objects; the session then uses the built-in
    // emulator.
    static std::unique_ptr<GhosttyGridEngine> create(std::int64_t columns, std::int64_t rows);
    ~GhosttyGridEngine() override;

    std::int64_t columns() const override { return m_columns; }
    std::int64_t rows() const override { return m_rows; }
    std::int64_t cursorRow() const override;
    std::int64_t cursorCol() const override;
    bool cursorVisible() const override;
    TerminalCursorAppearance cursorAppearance() const override;
    std::uint64_t generation() const override { return m_generation; }
    bool prefersRawInput() const override { return true; }
    void handle(const AnsiToken&) override {}
    void feedRaw(std::string_view bytes) override;
    void resize(std::int64_t columns, std::int64_t rows) override;
    void reset() override;
    const std::vector<StyledLine>& styledLines() override;
    // Read with the lines, from the same snapshot.
    const std::vector<GridWideCharacters>& wideCharacters() override;

    bool supportsScrollback() const override { return true; }
    std::int64_t scrollbackRowsBelowViewport() const override;
    bool activeScreenIsAlternate() const override;
    std::optional<GridCursorPosition> viewportCursor() const override;
    void scrollViewportByRows(std::int64_t rows) override;
    void scrollViewportToBottom() override;
    void scrollViewportToTop() override;
    GridBufferSnapshot bufferSnapshot() override;
    std::int64_t viewportTopAbsoluteRow() const override;
    void scrollViewportToAbsoluteRow(std::int64_t row) override;

private:
    GhosttyGridEngine(std::unique_ptr<GhosttyVT> terminal, std::int64_t columns, std::int64_t rows);

    std::unique_ptr<GhosttyVT> m_terminal;
    std::int64_t m_columns;
    std::int64_t m_rows;
    std::uint64_t m_generation = 0;
    std::optional<std::vector<StyledLine>> m_cachedStyledLines;
    std::vector<GridWideCharacters> m_cachedWideCharacters; // of the cached lines
    std::uint64_t m_cachedStyledLinesGeneration = 0;
};

} // namespace kelvra
