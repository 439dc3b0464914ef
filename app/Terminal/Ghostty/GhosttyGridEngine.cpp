#include "Terminal/Ghostty/GhosttyGridEngine.h"

#include <algorithm>

#include "Terminal/Ghostty/GhosttyVT.h"

namespace kelvra {

std::unique_ptr<GhosttyGridEngine> GhosttyGridEngine::create(std::int64_t columns, std::int64_t rows) {
    auto terminal = GhosttyVT::create(columns, rows);
    if (!terminal)
        return nullptr;
    return std::unique_ptr<GhosttyGridEngine>(new GhosttyGridEngine(std::move(terminal), columns, rows));
}

GhosttyGridEngine::GhosttyGridEngine(std::unique_ptr<GhosttyVT> terminal, std::int64_t columns, std::int64_t rows)
    : m_terminal(std::move(terminal)), m_columns(columns), m_rows(rows) {}

GhosttyGridEngine::~GhosttyGridEngine() = default;

std::int64_t GhosttyGridEngine::cursorRow() const { return m_terminal->cursorRow(); }
std::int64_t GhosttyGridEngine::cursorCol() const { return m_terminal->cursorCol(); }
bool GhosttyGridEngine::cursorVisible() const { return m_terminal->cursorVisible(); }
TerminalCursorAppearance GhosttyGridEngine::cursorAppearance() const { return m_terminal->cursorAppearance(); }
std::optional<GridCursorPosition> GhosttyGridEngine::viewportCursor() const { return m_terminal->viewportCursor(); }

void GhosttyGridEngine::feedRaw(std::string_view bytes) {
    m_terminal->write(bytes);
    ++m_generation;
}

void GhosttyGridEngine::resize(std::int64_t columns, std::int64_t rows) {
    m_columns = std::max<std::int64_t>(columns, 2);
    m_rows = std::max<std::int64_t>(rows, 2);
    m_terminal->resize(m_columns, m_rows);
    ++m_generation;
}

void GhosttyGridEngine::reset() {
    m_terminal->reset();
    ++m_generation;
}

namespace {

// Keeps the last `rows` entries, or pads with default ones up to `rows`.
template <typename Entry>
void fitToRows(std::vector<Entry>& entries, std::size_t rows) {
    if (entries.size() > rows)
        entries.erase(entries.begin(), entries.end() - std::ptrdiff_t(rows));
    entries.resize(rows);
}

} // namespace

const std::vector<StyledLine>& GhosttyGridEngine::styledLines() {
    if (m_cachedStyledLines && m_cachedStyledLinesGeneration == m_generation)
        return *m_cachedStyledLines;
    GhosttyVT::Viewport viewport = m_terminal->snapshotViewport();
    fitToRows(viewport.lines, std::size_t(m_rows));
    fitToRows(viewport.wideCharacters, std::size_t(m_rows));
    m_cachedStyledLines = std::move(viewport.lines);
    m_cachedWideCharacters = std::move(viewport.wideCharacters);
    m_cachedStyledLinesGeneration = m_generation;
    return *m_cachedStyledLines;
}

const std::vector<GridWideCharacters>& GhosttyGridEngine::wideCharacters() {
    styledLines();
    return m_cachedWideCharacters;
}

std::int64_t GhosttyGridEngine::scrollbackRowsBelowViewport() const {
    const auto bar = m_terminal->scrollbar();
    if (!bar || bar->total < bar->offset + bar->len)
        return 0;
    return std::int64_t(bar->total - bar->offset - bar->len);
}

bool GhosttyGridEngine::activeScreenIsAlternate() const { return m_terminal->alternateScreenActive(); }

void GhosttyGridEngine::scrollViewportByRows(std::int64_t rows) {
    if (m_terminal->scrollViewport(GhosttyVT::ScrollTarget::delta(rows)))
        ++m_generation;
}

void GhosttyGridEngine::scrollViewportToBottom() {
    if (m_terminal->scrollViewport(GhosttyVT::ScrollTarget::bottom()))
        ++m_generation;
}

void GhosttyGridEngine::scrollViewportToTop() {
    if (m_terminal->scrollViewport(GhosttyVT::ScrollTarget::top()))
        ++m_generation;
}

std::int64_t GhosttyGridEngine::viewportTopAbsoluteRow() const {
    const auto bar = m_terminal->scrollbar();
    return bar ? std::int64_t(bar->offset) : 0;
}

void GhosttyGridEngine::scrollViewportToAbsoluteRow(std::int64_t row) {
    const std::int64_t current = viewportTopAbsoluteRow();
    if (row != current && m_terminal->scrollViewport(GhosttyVT::ScrollTarget::delta(row - current)))
        ++m_generation;
}

GridBufferSnapshot GhosttyGridEngine::bufferSnapshot() {
    GridBufferSnapshot snapshot;
    snapshot.rows = m_rows;
    if (m_terminal->hasTerminal() && m_terminal->alternateScreenActive()) {
        for (const StyledLine& line : styledLines())
            snapshot.lines.push_back(line.plainText());
        snapshot.offset = 0;
        return snapshot;
    }
    auto [lines, offset] = m_terminal->fullBufferLines();
    // Paging read other rows through the render state; the cached viewport and cursor are stale.
    m_cachedStyledLines.reset();
    snapshot.lines = std::move(lines);
    snapshot.offset = offset;
    return snapshot;
}

} // namespace kelvra
