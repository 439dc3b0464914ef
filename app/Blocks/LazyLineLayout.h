#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Blocks/MonospacedRowCounter.h"

class QPainter;

namespace kelvra {

// The lines of a long read-only text laid out at a width, each line on its own and only when it
// is drawn or hit-tested. Heights come from row counts: a line of printable ASCII in a
// monospaced font is counted without shaping it; any other line is laid out to count its rows.
// Every row is one line height tall. Formats may change weight and slant, not size or family.
// A line may also be given deferred: its text and formats are then made the first time they are
// needed, so a long text costs little more than its line lengths until it is seen. Main thread
// only.
class LazyLineLayout final {
public:
    // One line and the formats of its runs (positions within the line).
    struct Line {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };
    // A line whose text and formats are made when first drawn, hit-tested or read, or measured
    // at a width its rows cannot be told at from its length alone.
    struct DeferredLine {
        qsizetype length = 0; // UTF-16 code units
        // The whole line is printable ASCII, ending in `last`.
        bool printableAscii = false;
        QChar last;
    };
    // Makes a deferred line from its index in the lines it was given with.
    using MakeLine = std::function<Line(int index)>;
    // Extra formats over a range of the joined text (lines joined by single line feeds).
    struct Overlay {
        qsizetype location = 0;
        qsizetype length = 0;
        QTextCharFormat format;
        // Paints the line feed at the end of a line the range covers, as a character's width.
        bool marksLineEnds = false;
    };

    LazyLineLayout();
    ~LazyLineLayout();

    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    double rowHeight() const { return m_rowHeight; }

    void setLines(std::vector<Line> lines);
    void setLines(std::vector<DeferredLine> lines, MakeLine make);
    // Keeps lines dropFront to dropFront + keep − 1 with their layouts, drops the others and
    // appends `appended`.
    void splice(int dropFront, int keep, std::vector<Line> appended);
    int lineCount() const { return int(m_entries.size()); }
    const QString& lineText(int line) const { return made(m_entries[std::size_t(line)]).line.text; }
    // Where a line starts in the joined text.
    qsizetype lineStart(int line) const { return m_starts[std::size_t(line)]; }
    // The line holding a position of the joined text (a line feed belongs to the line it ends).
    int lineContaining(qsizetype position) const;
    // The lines joined by single line feeds.
    QString joinedText() const;
    // The length of the joined text, without joining it.
    qsizetype textLength() const;
    // A range of the joined text, joining only the lines it covers.
    QString textIn(qsizetype location, qsizetype length) const;

    // About how wide the longest line is unwrapped, with a column to spare.
    double unwrappedWidth() const { return double(m_longestLength + 1) * m_columnWidth; }

    void setWidth(int width);
    int width() const { return m_width; }
    double height() const;
    double top(int line) const;
    // The line at a height, clamped to the lines; −1 without lines.
    int lineAt(double y) const;
    // A line laid out at the width and placed at its top.
    const QTextLayout& layout(int line) const;
    // The nearest insertion position of the joined text.
    qsizetype positionAt(const QPointF& point) const;
    // Lays out the lines crossing `clip` ahead of drawing them.
    void prepare(const QRectF& clip) const;
    // Draws the lines crossing `clip`, with the overlays over them.
    void draw(QPainter& painter, const QRectF& clip, const std::vector<Overlay>& overlays) const;

    // How many times a line was laid out (shaped and broken into rows at a width).
    std::int64_t layoutCount() const { return m_layoutCount; }

private:
    struct RowsAtWidth {
        int width = -1;
        int rows = 0;
    };
    // What a line holds once it is made.
    struct Made {
        explicit Made(Line shown) : line(std::move(shown)) {}
        Line line;
        std::unique_ptr<QTextLayout> layout;
        int layoutWidth = -1;
        std::vector<bool> breakBefore;
    };
    // Small, so that thousands of lines not made yet cost little memory to set up.
    struct Entry {
        explicit Entry(Line shown)
            : length(shown.text.size()), made(std::make_unique<Made>(std::move(shown))) {}
        Entry(const DeferredLine& deferred, int index)
            : length(deferred.length), index(index), printableAscii(deferred.printableAscii), last(deferred.last) {}
        qsizetype length;
        int index = -1; // in the deferred lines
        bool printableAscii = false;
        QChar last;
        // The rows at the last widths asked, latest first: after each change a layout asks the
        // height at more than one width (with and without a scroll bar, say), and a single
        // remembered width had every line counted again at each of them.
        mutable std::array<RowsAtWidth, 3> rowsAt{};
        mutable std::unique_ptr<Made> made;
    };

    Made& made(const Entry& entry) const;
    int rowsOf(const Entry& entry) const;
    void placeLines();
    QTextLayout& laidOut(const Entry& entry) const;
    void restart();
    void ensureRowEnds() const;

    QFont m_font;
    double m_rowHeight = 1;
    double m_columnWidth = 1;
    qsizetype m_longestLength = 0;
    mutable std::shared_ptr<const MonospacedRowCounter> m_rowCounter;
    int m_width = 0;
    std::vector<Entry> m_entries;
    MakeLine m_make;
    std::vector<qsizetype> m_starts;
    // The rows up to and including each line, valid for the first m_rowEndsValid lines.
    mutable std::vector<int> m_rowEnds;
    mutable std::size_t m_rowEndsValid = 0;
    mutable std::int64_t m_layoutCount = 0;
};

} // namespace kelvra
