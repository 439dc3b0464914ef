#include "Terminal/Ghostty/Libvterm/VtRenderState.h"

#include "Terminal/Ghostty/Libvterm/VtTerminal.h"

namespace kelvra::ghosttyvt {

void VtRenderState::update(const VtTerminal& terminal) {
    const auto count = std::size_t(terminal.rows());
    // Rows are refilled in place so that their cell storage is reused from one update to the next.
    if (m_rows.size() < count)
        m_rows.resize(count);
    for (std::size_t r = 0; r < count; ++r)
        terminal.readViewportRow(int(r), m_rows[r]);
    m_rows.resize(count);

    switch (terminal.cursorShape()) {
    case VtTerminal::CursorShape::bar: m_cursorStyle = bar; break;
    case VtTerminal::CursorShape::underline: m_cursorStyle = underline; break;
    case VtTerminal::CursorShape::block: m_cursorStyle = block; break;
    }
    m_cursorVisible = terminal.cursorVisible();
    m_cursorBlinking = terminal.cursorBlinking();
    const auto scrollbar = terminal.scrollbar();
    const std::uint64_t cursorAbsolute = scrollbar.total - std::uint64_t(terminal.rows()) + std::uint64_t(terminal.cursorRow());
    m_cursorInViewport = cursorAbsolute >= scrollbar.offset && cursorAbsolute < scrollbar.offset + scrollbar.length;
    m_cursorY = m_cursorInViewport ? std::uint16_t(cursorAbsolute - scrollbar.offset) : 0;
    m_cursorX = std::uint16_t(terminal.cursorCol());
    m_updated = true;
}

} // namespace kelvra::ghosttyvt
