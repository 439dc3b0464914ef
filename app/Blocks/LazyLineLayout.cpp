#include "Blocks/LazyLineLayout.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cmath>

namespace kelvra {

LazyLineLayout::LazyLineLayout() {
    setFont(QFont());
}

LazyLineLayout::~LazyLineLayout() = default;

void LazyLineLayout::setFont(const QFont& font) {
    m_font = font;
    m_rowHeight = std::max(1.0, QFontMetricsF(font).lineSpacing());
    m_columnWidth = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    // Measured when rows are first counted: a view sets fonts it never lays out in.
    m_rowCounter.reset();
    restart();
}

void LazyLineLayout::restart() {
    for (Entry& entry : m_entries) {
        if (entry.made) {
            entry.made->layout.reset();
            entry.made->layoutWidth = -1;
        }
        entry.rowsAt = {};
    }
    m_rowEndsValid = 0;
}

void LazyLineLayout::setLines(std::vector<Line> lines) {
    m_entries.clear();
    m_entries.reserve(lines.size());
    for (Line& line : lines)
        m_entries.emplace_back(std::move(line));
    placeLines();
    m_rowEndsValid = 0;
}

void LazyLineLayout::setLines(std::vector<DeferredLine> lines, MakeLine make) {
    m_entries.clear();
    m_entries.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_entries.emplace_back(lines[i], int(i));
    m_make = std::move(make);
    placeLines();
    m_rowEndsValid = 0;
}

void LazyLineLayout::placeLines() {
    m_starts.resize(m_entries.size());
    m_longestLength = 0;
    qsizetype start = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_starts[i] = start;
        start += m_entries[i].length + 1;
        m_longestLength = std::max(m_longestLength, m_entries[i].length);
    }
}

void LazyLineLayout::splice(int dropFront, int keep, std::vector<Line> appended) {
    m_entries.erase(m_entries.begin() + dropFront + keep, m_entries.end());
    m_entries.erase(m_entries.begin(), m_entries.begin() + dropFront);
    for (Line& line : appended)
        m_entries.emplace_back(std::move(line));
    placeLines();
    m_rowEndsValid = dropFront > 0 ? 0 : std::min(m_rowEndsValid, std::size_t(keep));
}

int LazyLineLayout::lineContaining(qsizetype position) const {
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return std::max(0, int(after - m_starts.begin()) - 1);
}

QString LazyLineLayout::joinedText() const { return textIn(0, textLength()); }

qsizetype LazyLineLayout::textLength() const {
    return m_entries.empty() ? 0 : m_starts.back() + m_entries.back().length;
}

QString LazyLineLayout::textIn(qsizetype location, qsizetype length) const {
    QString text;
    const qsizetype end = std::min(location + length, textLength());
    if (m_entries.empty() || location >= end)
        return text;
    text.reserve(end - location);
    for (int i = lineContaining(location); i < lineCount() && m_starts[std::size_t(i)] < end; ++i) {
        const qsizetype start = m_starts[std::size_t(i)];
        const qsizetype lineEnd = start + m_entries[std::size_t(i)].length;
        const qsizetype from = std::max<qsizetype>(location - start, 0);
        text += QStringView(lineText(i)).mid(from, std::min(end, lineEnd) - start - from);
        if (end > lineEnd)
            text += QLatin1Char('\n');
    }
    return text;
}

void LazyLineLayout::setWidth(int width) {
    if (width == m_width)
        return;
    m_width = width;
    m_rowEndsValid = 0;
}

LazyLineLayout::Made& LazyLineLayout::made(const Entry& entry) const {
    if (!entry.made)
        entry.made = std::make_unique<Made>(m_make(entry.index));
    return *entry.made;
}

QTextLayout& LazyLineLayout::laidOut(const Entry& entry) const {
    Made& made = this->made(entry);
    if (!made.layout) {
        made.layout = std::make_unique<QTextLayout>(made.line.text, m_font);
        made.layout->setFormats(made.line.formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        made.layout->setTextOption(option);
        made.layout->setCacheEnabled(true);
        made.layoutWidth = -1;
    }
    if (made.layoutWidth != m_width) {
        ++m_layoutCount;
        QTextLayout& layout = *made.layout;
        layout.beginLayout();
        for (int row = 0;; ++row) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(m_width);
            line.setPosition(QPointF(0, row * m_rowHeight));
        }
        layout.endLayout();
        made.layoutWidth = m_width;
    }
    return *made.layout;
}

int LazyLineLayout::rowsOf(const Entry& entry) const {
    auto& known = entry.rowsAt;
    if (const auto found = std::find_if(known.begin(), known.end(), [&](const RowsAtWidth& at) { return at.width == m_width; });
        found != known.end())
        return found->rows;
    // A line not made yet is made only when its length does not tell its rows.
    std::optional<int> counted;
    if (!m_rowCounter)
        m_rowCounter = MonospacedRowCounter::shared(m_font);
    if (!entry.made && entry.printableAscii && m_rowCounter->fitsOneRow(entry.length, entry.last, m_width)) {
        counted = 1;
    } else {
        Made& line = made(entry);
        counted = m_rowCounter->rows(line.line.text, m_width, line.breakBefore);
    }
    std::rotate(known.begin(), known.end() - 1, known.end()); // the oldest width goes
    known.front() = {m_width, counted ? *counted : std::max(1, laidOut(entry).lineCount())};
    return known.front().rows;
}

void LazyLineLayout::ensureRowEnds() const {
    m_rowEnds.resize(m_entries.size());
    for (std::size_t i = m_rowEndsValid; i < m_entries.size(); ++i)
        m_rowEnds[i] = (i > 0 ? m_rowEnds[i - 1] : 0) + rowsOf(m_entries[i]);
    m_rowEndsValid = m_entries.size();
}

double LazyLineLayout::height() const {
    ensureRowEnds();
    return m_rowEnds.empty() ? 0 : m_rowEnds.back() * m_rowHeight;
}

double LazyLineLayout::top(int line) const {
    ensureRowEnds();
    return line > 0 ? m_rowEnds[std::size_t(line) - 1] * m_rowHeight : 0;
}

int LazyLineLayout::lineAt(double y) const {
    if (m_entries.empty())
        return -1;
    ensureRowEnds();
    const int row = int(std::floor(std::max(0.0, y) / m_rowHeight));
    const auto found = std::upper_bound(m_rowEnds.begin(), m_rowEnds.end(), row);
    return std::min(int(found - m_rowEnds.begin()), lineCount() - 1);
}

const QTextLayout& LazyLineLayout::layout(int line) const {
    QTextLayout& laid = laidOut(m_entries[std::size_t(line)]);
    laid.setPosition(QPointF(0, top(line)));
    return laid;
}

qsizetype LazyLineLayout::positionAt(const QPointF& point) const {
    const int line = lineAt(point.y());
    if (line < 0)
        return 0;
    const QTextLayout& laid = layout(line);
    const int row =
        std::clamp(int(std::floor((point.y() - laid.position().y()) / m_rowHeight)), 0, laid.lineCount() - 1);
    return lineStart(line) + laid.lineAt(row).xToCursor(point.x());
}

void LazyLineLayout::prepare(const QRectF& clip) const {
    const int first = lineAt(clip.top());
    for (int i = std::max(first, 0); first >= 0 && i < lineCount() && top(i) <= clip.bottom(); ++i)
        laidOut(m_entries[std::size_t(i)]);
}

void LazyLineLayout::draw(QPainter& painter, const QRectF& clip, const std::vector<Overlay>& overlays) const {
    const int first = lineAt(clip.top());
    if (first < 0)
        return;
    const double lineFeedWidth = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
    for (int i = first; i < lineCount() && top(i) <= clip.bottom(); ++i) {
        const QTextLayout& laid = layout(i);
        const qsizetype start = lineStart(i);
        const qsizetype end = start + lineText(i).size(); // where its line feed is
        QList<QTextLayout::FormatRange> selections;
        for (const Overlay& overlay : overlays) {
            const qsizetype overlayEnd = overlay.location + overlay.length;
            const qsizetype from = std::max(overlay.location, start);
            const qsizetype to = std::min(overlayEnd, end);
            if (to > from)
                selections.append({int(from - start), int(to - from), overlay.format});
            if (overlay.marksLineEnds && i + 1 < lineCount() && overlay.location <= end && overlayEnd > end) {
                const QTextLine last = laid.lineAt(laid.lineCount() - 1);
                painter.fillRect(QRectF(last.naturalTextWidth(), laid.position().y() + last.y(),
                                        lineFeedWidth, m_rowHeight),
                                 overlay.format.background());
            }
        }
        laid.draw(&painter, QPointF(), selections, clip);
    }
}

} // namespace kelvra
