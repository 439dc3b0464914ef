#include "Blocks/GridCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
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
    std::vector<bool> composed(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < common && rows[i] == m_rows[i]) {
            layouts[i] = std::move(m_layouts[i]);
            composed[i] = m_composed[i];
        } else {
            changed.push_back(i);
        }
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
    m_tailStale = m_tailStale || rows.size() < m_rows.size();
    m_layouts = std::move(layouts);
    m_composed = std::move(composed);
    m_rows = std::move(rows);
    const auto& theme = m_rows.empty() ? nullptr : m_rows.front().theme;
    setAttribute(Qt::WA_OpaquePaintEvent, theme && theme->background.opacity >= 1);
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

void GridCanvas::prepareSurface(double ratio) {
    const auto& theme = m_rows.front().theme;
    const QColor background = theme ? theme->background.toQColor() : QColor(Qt::transparent);
    // An opaque ground needs no alpha, and a picture without one copies onto a screen as is.
    const bool opaque = background.alpha() == 255;
    const QRgb ground = opaque ? background.rgba() : 0;
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const QSize size(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_surface.size() != size || m_surface.devicePixelRatio() != ratio || m_surface.format() != format ||
        m_surfaceGround != ground) {
        m_surface = QImage(size, format);
        m_surface.setDevicePixelRatio(ratio);
        m_surface.fill(ground);
        m_surfaceGround = ground;
        std::fill(m_composed.begin(), m_composed.end(), false);
        m_tailStale = false;
    }
    if (m_tailStale) {
        const QRect tail = gridRowBand(m_surface, rowRect(m_rows.size()).top(), height());
        for (int y = tail.top(); y <= tail.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(m_surface.scanLine(y)), m_surface.width(), ground);
        m_tailStale = false;
    }
}

void GridCanvas::composeRow(std::size_t row) {
    const double top = rowRect(row).top();
    const QRect band = gridRowBand(m_surface, top, m_rows[row].cellSize.height);
    for (int y = band.top(); y <= band.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(m_surface.scanLine(y)), m_surface.width(), m_surfaceGround);
    if (!m_layouts[row]) {
        m_layouts[row].emplace(m_rows[row], m_pens);
        ++m_layoutsBuilt;
    }
    m_layouts[row]->paint(m_surface, {0, top}, m_rows[row]);
    m_composed[row] = true;
}

void GridCanvas::render(QPainter& painter, const QRect& exposed) {
    if (m_rows.empty())
        return;
    const auto cell = m_rows.front().cellSize;
    if (cell.height <= 0)
        return;
    const QRect area = exposed & rect();
    const double ratio = painter.device()->devicePixelRatio();
    prepareSurface(ratio);
    const auto first = std::size_t(std::max(0.0, std::floor(area.top() / cell.height)));
    const auto last = std::min(m_rows.size(), std::size_t(std::max(0.0, std::ceil((area.bottom() + 1) / cell.height))));
    for (std::size_t i = first; i < last; ++i)
        if (!m_composed[i])
            composeRow(i);
    painter.drawImage(QRectF(area), m_surface, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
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
