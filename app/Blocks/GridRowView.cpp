#include "Blocks/GridRowView.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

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
    std::unique_ptr<QTextLayout> layout;
};

GridRowLayout::GridRowLayout(const GridRowView& row) : m_backgrounds(row.backgroundSpans()) {
    if (!row.theme)
        return;
    for (GridRowView::AnchoredRun& anchored : row.anchoredRuns()) {
        const QTextCharFormat format = StyledTextFormat::attributed(anchored.run, *row.theme, row.fontSize, false);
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
        m_texts.push_back({row.cellSize.width * double(anchored.startColumn), std::move(layout)});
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
    for (const Text& text : m_texts)
        text.layout->draw(&painter, {text.x, 0});
}

} // namespace kelvra
