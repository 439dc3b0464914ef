#include "Blocks/GridRowView.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>

#include "Terminal/Grapheme.h"
#include "Terminal/StyledTextFormat.h"

namespace kelvra {

std::int64_t gridCharacterCount(std::string_view text) {
    std::int64_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t ascii = Grapheme::asciiRunEnd(text, pos);
        if (ascii > pos) {
            count += std::int64_t(ascii - pos);
            pos = ascii;
            continue;
        }
        pos = Grapheme::clusterEnd(text, pos);
        ++count;
    }
    return count;
}

namespace {

bool allSpaces(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

constexpr char firstTableCharacter = ' ';
constexpr char lastTableCharacter = '~';
constexpr std::size_t tableSize = std::size_t(lastTableCharacter - firstTableCharacter + 1);

bool inGlyphTable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= firstTableCharacter && c <= lastTableCharacter; });
}

// The glyphs of printable ASCII in one font, as laid out once: a run of such text becomes a glyph
// run without shaping or a layout of its own, which is most of a full frame's cost. Taken from a
// real layout, so the glyphs, their advances and the baseline are the ones QTextLayout would
// give; a font that needs a fallback font or shapes ASCII into other than one glyph per
// character has no table, and its text is laid out as usual.
class AsciiGlyphs final {
public:
    static const AsciiGlyphs* forFont(const QFont& font) {
        // Painting is on the main thread only; a grid uses a handful of fonts (sizes, bold, italic).
        static std::map<std::tuple<QString, double, int, bool>, std::unique_ptr<AsciiGlyphs>> tables;
        auto key = std::tuple{font.family(), font.pointSizeF(), int(font.weight()), font.italic()};
        auto found = tables.find(key);
        if (found == tables.end())
            found = tables.emplace(std::move(key), make(font)).first;
        return found->second.get();
    }

    // The run's glyphs, their first at x = 0. Spaces take their advance but draw nothing, so
    // they are left out (the run carries no decoration that would span them).
    QGlyphRun glyphRun(const std::string& text) const {
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(qsizetype(text.size()));
        positions.reserve(qsizetype(text.size()));
        double x = 0;
        for (const char c : text) {
            const std::size_t slot = std::size_t(c - firstTableCharacter);
            if (c != ' ') {
                indexes.push_back(m_indexes[slot]);
                positions.push_back({x, m_baseline});
            }
            x += m_advances[slot];
        }
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        return run;
    }

private:
    static std::unique_ptr<AsciiGlyphs> make(const QFont& font) {
        QString all;
        for (char c = firstTableCharacter; c <= lastTableCharacter; ++c)
            all += QLatin1Char(c);
        QTextLayout layout(all, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid())
            return nullptr;
        line.setPosition({0, 0});
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != qsizetype(tableSize))
            return nullptr;
        const QGlyphRun& run = runs.front();
        auto table = std::make_unique<AsciiGlyphs>();
        table->m_font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (std::size_t i = 0; i < tableSize; ++i) {
            table->m_indexes[i] = indexes[qsizetype(i)];
            const double next = i + 1 < tableSize ? positions[qsizetype(i + 1)].x() : line.naturalTextWidth();
            table->m_advances[i] = next - positions[qsizetype(i)].x();
        }
        table->m_baseline = positions.front().y();
        return table;
    }

    QRawFont m_font;
    std::array<quint32, tableSize> m_indexes{};
    std::array<double, tableSize> m_advances{};
    double m_baseline = 0;
};

} // namespace

std::vector<GridRowView::AnchoredRun> GridRowView::anchoredRuns() const {
    std::vector<AnchoredRun> result;
    std::int64_t column = 0;
    for (const StyledRun& run : line.runs) {
        const std::int64_t n = gridCharacterCount(run.text);
        if (n == 0)
            continue;
        if (run.style.underline || run.style.strikethrough || !allSpaces(run.text))
            result.push_back({column, run});
        column += n;
    }
    return result;
}

std::vector<GridRowView::BackgroundSpan> GridRowView::backgroundSpans() const {
    std::vector<BackgroundSpan> result;
    if (!theme)
        return result;
    std::int64_t column = 0;
    for (const StyledRun& run : line.runs) {
        const std::int64_t n = gridCharacterCount(run.text);
        if (n == 0)
            continue;
        if (const auto background = run.style.resolvedBackground(*theme)) {
            if (!result.empty() && result.back().startColumn + result.back().cellCount == column &&
                result.back().color == *background)
                result.back().cellCount += n;
            else
                result.push_back({column, n, *background});
        }
        column += n;
    }
    return result;
}

bool GridRowView::operator==(const GridRowView& other) const {
    const auto themeName = [](const std::shared_ptr<const Theme>& t) { return t ? t->name : std::string(); };
    return line.runs == other.line.runs && selectionSpan == other.selectionSpan && findSpans == other.findSpans &&
           cellSize == other.cellSize && themeName(theme) == themeName(other.theme) && fontSize == other.fontSize;
}

struct GridRowLayout::Text {
    double x = 0;
    // One of the two: a plain ASCII run as glyphs in its colour, or any other text laid out.
    std::optional<QGlyphRun> glyphs;
    QColor colour;
    std::unique_ptr<QTextLayout> layout;
};

struct GridRowPens::Pen {
    QTextCharFormat format;
    // Set when the style's font has a table of ASCII glyphs.
    const AsciiGlyphs* glyphs = nullptr;
    QColor colour;
    bool underline = false;
    bool strikeOut = false;
};

GridRowPens::GridRowPens() = default;
GridRowPens::~GridRowPens() = default;

const GridRowPens::Pen& GridRowPens::pen(const GridRowView& row, const StyledRun& run) {
    // A theme is never changed in place: another object may hold other colours under one name.
    if (row.theme != m_theme || row.fontSize != m_fontSize) {
        m_theme = row.theme;
        m_fontSize = row.fontSize;
        m_pens.clear();
    }
    for (const auto& [style, pen] : m_pens)
        if (style == run.style)
            return *pen;
    // A grid shows a handful of styles; a program cycling through colours does not grow this.
    if (m_pens.size() >= 256)
        m_pens.clear();
    auto pen = std::make_unique<Pen>();
    pen->format = StyledTextFormat::attributed(run, *row.theme, row.fontSize, false);
    pen->glyphs = AsciiGlyphs::forFont(pen->format.font());
    pen->colour = pen->format.foreground().color();
    pen->underline = pen->format.fontUnderline();
    pen->strikeOut = pen->format.fontStrikeOut();
    m_pens.emplace_back(run.style, std::move(pen));
    return *m_pens.back().second;
}

GridRowLayout::GridRowLayout(const GridRowView& row) {
    GridRowPens pens;
    *this = GridRowLayout(row, pens);
}

GridRowLayout::GridRowLayout(const GridRowView& row, GridRowPens& pens) : m_backgrounds(row.backgroundSpans()) {
    if (!row.theme)
        return;
    for (GridRowView::AnchoredRun& anchored : row.anchoredRuns()) {
        const GridRowPens::Pen& pen = pens.pen(row, anchored.run);
        const double x = row.cellSize.width * double(anchored.startColumn);
        // Qt places a glyph run's underline and strikeout by the painter's transform twice (the
        // canvas's offset and the row's): decorated runs are laid out, which places them right.
        if (pen.glyphs && !pen.underline && !pen.strikeOut && inGlyphTable(anchored.run.text)) {
            m_texts.push_back({x, pen.glyphs->glyphRun(anchored.run.text), pen.colour, nullptr});
            continue;
        }
        const QTextCharFormat& format = pen.format;
        auto layout = std::make_unique<QTextLayout>(QString::fromStdString(anchored.run.text), format.font());
        QTextLayout::FormatRange range{0, int(layout->text().size()), format};
        layout->setFormats({range});
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces); // an underlined blank run shows its underline
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine textLine = layout->createLine();
        if (textLine.isValid())
            textLine.setPosition({0, 0});
        layout->endLayout();
        m_texts.push_back({x, std::nullopt, {}, std::move(layout)});
    }
}

GridRowLayout::~GridRowLayout() = default;
GridRowLayout::GridRowLayout(GridRowLayout&&) noexcept = default;
GridRowLayout& GridRowLayout::operator=(GridRowLayout&&) noexcept = default;

void GridRowLayout::paint(QPainter& painter, const GridRowView& row) const {
    const double w = row.cellSize.width;
    const double h = row.cellSize.height;
    for (const auto& span : m_backgrounds)
        painter.fillRect(QRectF(w * double(span.startColumn), 0, w * double(span.cellCount), h),
                         span.color.toQColor());
    if (!row.theme)
        return;
    if (row.selectionSpan) {
        const auto& s = *row.selectionSpan;
        painter.fillRect(QRectF(w * double(s.lower), 0, w * double(s.upper - s.lower + 1), h),
                         row.theme->accent.withOpacity(row.theme->accent.opacity * 0.3).toQColor());
    }
    for (const RowFindSpan& find : row.findSpans) {
        const Color yellow = row.theme->ansiNormal[3];
        painter.fillRect(QRectF(w * double(find.span.first), 0, w * double(find.span.last - find.span.first + 1), h),
                         yellow.withOpacity(yellow.opacity * (find.isCurrent ? 0.6 : 0.28)).toQColor());
    }
    for (const Text& text : m_texts) {
        if (text.glyphs) {
            painter.setPen(text.colour);
            painter.drawGlyphRun({text.x, 0}, *text.glyphs);
        } else {
            text.layout->draw(&painter, {text.x, 0});
        }
    }
}

} // namespace kelvra
