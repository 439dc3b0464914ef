#pragma once

#include <cstdint>
#include <vector>

#include "Terminal/Ghostty/Libvterm/VtCell.h"

namespace kelvra::ghosttyvt {

class VtTerminal;

// The picture of a terminal's viewport behind a GhosttyRenderState handle: its rows and the
// cursor as they were at the last update. Row iterators and row cells read from it.
class VtRenderState final {
public:
    enum CursorStyle : std::int32_t { bar = 0, block = 1, underline = 2, hollowBlock = 3 };

    void update(const VtTerminal& terminal);

    bool updated() const { return m_updated; }
    const std::vector<VtRow>& rows() const { return m_rows; }
    CursorStyle cursorStyle() const { return m_cursorStyle; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinking() const { return m_cursorBlinking; }
    bool cursorInViewport() const { return m_cursorInViewport; }
    std::uint16_t cursorViewportX() const { return m_cursorX; }
    std::uint16_t cursorViewportY() const { return m_cursorY; }

private:
    bool m_updated = false;
    std::vector<VtRow> m_rows;
    CursorStyle m_cursorStyle = block;
    bool m_cursorVisible = false;
    bool m_cursorBlinking = true;
    bool m_cursorInViewport = false;
    std::uint16_t m_cursorX = 0;
    std::uint16_t m_cursorY = 0;
};

} // namespace kelvra::ghosttyvt
