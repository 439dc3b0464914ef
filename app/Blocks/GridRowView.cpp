#include "Blocks/GridRowView.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "Blocks/AsciiGlyphs.h"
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
    // One of the two: a plain ASCII run drawn from its font's glyph table in its colour, or any
    // other text laid out.
    const AsciiGlyphs* glyphs = nullptr;
    std::string ascii;
    QRgb colour = 0;
    QRgb ground = 0;
    std::unique_ptr<QTextLayout> layout;
};

struct GridRowPens::Pen {
    QTextCharFormat format;
    // Set when the style's font has a table of ASCII glyphs.
    const AsciiGlyphs* glyphs = nullptr;
    QRgb colour = 0; // premultiplied, as the raster engine fills with it
    QRgb ground = 0; // the opaque pixel the style's text most likely lies on, else clear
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
    pen->colour = pen->format.foreground().color().rgba64().premultiplied().toArgb32();
    const QColor ground = run.style.resolvedBackground(*row.theme).value_or(row.theme->background).toQColor();
    pen->ground = ground.alpha() == 255 ? ground.rgba() : 0;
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
        // The glyph table draws glyphs only: decorated runs are laid out, which draws their lines.
        if (pen.glyphs && !pen.underline && !pen.strikeOut && AsciiGlyphs::covers(anchored.run.text)) {
            m_texts.push_back({x, pen.glyphs, anchored.run.text, pen.colour, pen.ground, nullptr});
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
        m_texts.push_back({x, nullptr, {}, 0, 0, std::move(layout)});
    }
}

GridRowLayout::~GridRowLayout() = default;
GridRowLayout::GridRowLayout(GridRowLayout&&) noexcept = default;
GridRowLayout& GridRowLayout::operator=(GridRowLayout&&) noexcept = default;

namespace {

// Qt's raster engine fills a rectangle between its edges rounded to whole pixels.
int roundedEdge(double device) { return int(std::floor(device + 0.5)); }

} // namespace

QRect gridRowBand(const QImage& image, double top, double height) {
    const double ratio = image.devicePixelRatio();
    return QRect(QPoint(0, roundedEdge(top * ratio)), QPoint(image.width() - 1, roundedEdge((top + height) * ratio) - 1)) &
           image.rect();
}

void GridRowLayout::paint(QImage& image, QPointF origin, const GridRowView& row) const {
    const double ratio = image.devicePixelRatio();
    const double w = row.cellSize.width;
    const double h = row.cellSize.height;
    // The row's own band of pixels: a glyph reaching into a neighbour's is cut, as a repaint of
    // this row alone would cut it.
    const QRect band = gridRowBand(image, origin.y(), h);
    if (band.isEmpty())
        return;
    std::optional<QPainter> painter;
    const auto qtPainter = [&]() -> QPainter& {
        if (!painter) {
            painter.emplace(&image);
            painter->setClipRect(QRectF(band.topLeft() / ratio, band.size() / ratio));
            painter->translate(origin);
        }
        return *painter;
    };
    for (const auto& span : m_backgrounds) {
        const QColor colour = span.color.toQColor();
        const double left = origin.x() + w * double(span.startColumn);
        if (colour.alpha() != 255) {
            qtPainter().fillRect(QRectF(left - origin.x(), 0, w * double(span.cellCount), h), colour);
            continue;
        }
        const QRect area = QRect(QPoint(roundedEdge(left * ratio), band.top()),
                                 QPoint(roundedEdge((left + w * double(span.cellCount)) * ratio) - 1, band.bottom())) &
                           band;
        const QRgb pixel = colour.rgba();
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), area.width(), pixel);
    }
    if (!row.theme)
        return;
    if (row.selectionSpan) {
        const auto& s = *row.selectionSpan;
        qtPainter().fillRect(QRectF(w * double(s.lower), 0, w * double(s.upper - s.lower + 1), h),
                             row.theme->accent.withOpacity(row.theme->accent.opacity * 0.3).toQColor());
    }
    for (const RowFindSpan& find : row.findSpans) {
        const Color yellow = row.theme->ansiNormal[3];
        qtPainter().fillRect(QRectF(w * double(find.span.first), 0, w * double(find.span.last - find.span.first + 1), h),
                             yellow.withOpacity(yellow.opacity * (find.isCurrent ? 0.6 : 0.28)).toQColor());
    }
    for (const Text& text : m_texts) {
        if (text.glyphs)
            text.glyphs->draw(image, {origin.x() + text.x, origin.y()}, text.ascii, text.colour, text.ground, band);
        else
            text.layout->draw(&qtPainter(), {text.x, 0});
    }
}

} // namespace kelvra
