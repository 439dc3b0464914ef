#include "Blocks/GridCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <unordered_map>

namespace kelvra {

GridCanvas::GridCanvas(std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QWidget(parent), m_cursor(std::move(scheduler)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_cursor.onChange = [this] { repaintCursor(); };
}

namespace {

// Hashes what row equality looks at first; equal rows hash alike, and a match is checked whole.
std::size_t contentHash(const GridRowView& row) {
    std::size_t hash = row.line.runs.size();
    for (const StyledRun& run : row.line.runs)
        hash = hash * 1000003u ^ std::hash<std::string>()(run.text);
    return hash;
}

} // namespace

std::vector<std::size_t> GridCanvas::setRows(std::vector<GridRowView> rows) {
    std::vector<std::size_t> changed;
    const std::size_t common = std::min(rows.size(), m_rows.size());
    std::vector<std::optional<GridRowLayout>> layouts(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < common && rows[i] == m_rows[i])
            layouts[i] = std::move(m_layouts[i]);
        else
            changed.push_back(i);
    }
    // A row that only moved (output scrolling the grid) keeps its layout: it draws the same
    // wherever it stands.
    if (!changed.empty()) {
        std::unordered_multimap<std::size_t, std::size_t> laidOut;
        for (std::size_t j = 0; j < m_layouts.size(); ++j)
            if (m_layouts[j])
                laidOut.emplace(contentHash(m_rows[j]), j);
        if (!laidOut.empty())
            for (const std::size_t i : changed) {
                auto [first, last] = laidOut.equal_range(contentHash(rows[i]));
                for (auto it = first; it != last; ++it)
                    if (rows[i] == m_rows[it->second]) {
                        layouts[i] = std::move(m_layouts[it->second]);
                        laidOut.erase(it);
                        break;
                    }
            }
    }
    // Rows that went away leave their area to repaint as background.
    for (std::size_t i = rows.size(); i < m_rows.size(); ++i)
        update(rowRect(i).toAlignedRect());
    m_layouts = std::move(layouts);
    m_rows = std::move(rows);
    for (std::size_t i : changed)
        update(rowRect(i).toAlignedRect());
    return changed;
}

void GridCanvas::setCursor(const std::optional<TerminalGridFrame::Cursor>& cursor, bool focused, const Color& color) {
    const QRectF before = cursorRect();
    const bool colorChanged = !(color == m_cursorColor);
    m_cursorColor = color;
    const auto identity = m_cursor.identity();
    m_cursor.update(cursor, focused);
    if (colorChanged || m_cursor.identity() != identity) {
        update(before.toAlignedRect());
        repaintCursor();
    }
}

void GridCanvas::setLinkSegments(std::vector<LinkSegment> segments, const Color& color) {
    if (segments == m_links && color == m_linkColor)
        return;
    repaintLinks();
    m_links = std::move(segments);
    m_linkColor = color;
    repaintLinks();
}

QRectF GridCanvas::rowRect(std::size_t row) const {
    const auto cell = m_rows.empty() ? TerminalCellMetrics::CellSize{} : m_rows.front().cellSize;
    return QRectF(0, cell.height * double(row), width(), cell.height);
}

QRectF GridCanvas::cursorRect() const {
    if (!m_cursor.identity() || m_rows.empty())
        return {};
    const auto cell = m_rows.front().cellSize;
    const auto& c = m_cursor.identity()->cursor;
    return QRectF(cell.width * double(c.column), cell.height * double(c.row), cell.width, cell.height);
}

void GridCanvas::repaintCursor() {
    // The cursor's cell holds row content too: repaint it whole.
    update(cursorRect().adjusted(-1, -1, 1, 1).toAlignedRect());
}

void GridCanvas::repaintLinks() {
    if (m_rows.empty())
        return;
    const auto cell = m_rows.front().cellSize;
    for (const LinkSegment& s : m_links)
        update(QRectF(cell.width * double(s.lower), cell.height * double(s.row + 1) - 2,
                      cell.width * double(s.upper - s.lower + 1), 2)
                   .toAlignedRect());
}

void GridCanvas::render(QPainter& painter, const QRect& exposed) {
    if (m_rows.empty())
        return;
    const auto cell = m_rows.front().cellSize;
    if (cell.height <= 0)
        return;
    const auto first = std::size_t(std::max(0.0, std::floor(exposed.top() / cell.height)));
    const auto last = std::min(m_rows.size(), std::size_t(std::max(0.0, std::ceil((exposed.bottom() + 1) / cell.height))));
    for (std::size_t i = first; i < last; ++i) {
        if (!m_layouts[i]) {
            m_layouts[i].emplace(m_rows[i], m_pens);
            ++m_layoutsBuilt;
        }
        painter.save();
        painter.translate(0, cell.height * double(i));
        m_layouts[i]->paint(painter, m_rows[i]);
        painter.restore();
    }
    if (const auto& id = m_cursor.identity())
        m_cursor.paint(painter, {cell.width * double(id->cursor.column), cell.height * double(id->cursor.row)}, cell,
                       m_cursorColor);
    for (const LinkSegment& s : m_links)
        painter.fillRect(QRectF(cell.width * double(s.lower), cell.height * double(s.row + 1) - 1.5,
                                cell.width * double(s.upper - s.lower + 1), 1),
                         m_linkColor.toQColor());
}

void GridCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    render(painter, event->rect());
}

} // namespace kelvra

#include "moc_GridCanvas.cpp"
