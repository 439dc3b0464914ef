#include "Blocks/SelectableOutputText.h"

#include "Terminal/StyledTextFormat.h"
#include "Terminal/TerminalLinkOpener.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextDocument>

#include <cmath>
#include <limits>

namespace kelvra {

namespace {

void hashInto(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

void hashColor(std::size_t& seed, const TermColor& color) {
    hashInto(seed, std::size_t(color.kind()));
    hashInto(seed, std::size_t(color.index()));
}

QColor withAlpha(const Color& color, double alpha) { return color.withOpacity(alpha).toQColor(); }

} // namespace

std::size_t SelectableOutputText::RunsHash::operator()(const std::vector<StyledRun>& runs) const {
    std::size_t seed = runs.size();
    for (const StyledRun& run : runs) {
        hashInto(seed, std::hash<std::string>()(run.text));
        const TextStyle& s = run.style;
        hashColor(seed, s.foreground);
        hashColor(seed, s.background);
        hashInto(seed, std::size_t(s.bold) | std::size_t(s.dim) << 1 | std::size_t(s.italic) << 2
                           | std::size_t(s.underline) << 3 | std::size_t(s.strikethrough) << 4
                           | std::size_t(s.inverse) << 5);
    }
    return seed;
}

SelectableOutputText::SelectableOutputText(QWidget* parent) : CopyOnSelectTextView(parent) {}

SelectableOutputText::ConvertedLine SelectableOutputText::convert(const StyledLine& line, const Theme& theme,
                                                                  double fontSize) {
    ConvertedLine converted;
    for (const StyledRun& run : line.runs) {
        if (run.text.empty())
            continue;
        const QString text = QString::fromStdString(run.text);
        QTextLayout::FormatRange range;
        range.start = int(converted.text.size());
        range.length = int(text.size());
        range.format = StyledTextFormat::attributed(run, theme, fontSize, true);
        converted.formats.append(range);
        converted.text += text;
    }
    return converted;
}

void SelectableOutputText::apply(const Inputs& inputs) {
    setPaneActivation(PaneActivationKey.read(this));
    onInteractionEnded = inputs.onInteractionEnded;
    onSelectionTrackingChanged = inputs.onSelectionTrackingChanged;
    onOpenLink = TerminalLinkOpenerKey.read(this).open;
    setLinkUnderlineColor(inputs.theme.accent.toQColor());
    setSelectionColor(withAlpha(inputs.theme.accent, 0.35));
    m_findColor = withAlpha(inputs.theme.ansiNormal[3], 0.28);
    m_currentFindColor = withAlpha(inputs.theme.ansiNormal[3], 0.6);

    const Signature signature{inputs.lines.size(), inputs.contentGeneration, inputs.fontSize, inputs.theme.name};
    if (signature != m_signature && !isSelecting())
        rebuildStorage(inputs, signature);
    applyFindHighlights(inputs);
}

void SelectableOutputText::rebuildStorage(const Inputs& inputs, const Signature& signature) {
    const std::optional<Signature> previous = m_signature;
    m_signature = signature;
    m_heightByWidth.clear();
    m_lastMeasuredSize.reset();
    if (!previous || previous->themeID != signature.themeID || previous->fontSize != signature.fontSize) {
        m_lineCache.clear();
        m_shown.clear();
    }

    QString text;
    std::vector<const ConvertedLine*> shown;
    shown.reserve(inputs.lines.size());
    m_lineStarts.clear();
    m_lineStarts.reserve(inputs.lines.size());
    LineCache cache;
    for (const StyledLine& line : inputs.lines) {
        if (!m_lineStarts.empty())
            text += QLatin1Char('\n');
        m_lineStarts.push_back(text.size());
        auto found = cache.find(line.runs);
        if (found == cache.end()) {
            if (auto old = m_lineCache.find(line.runs); old != m_lineCache.end()) {
                found = cache.insert(m_lineCache.extract(old)).position;
            } else {
                ++m_conversionCount;
                found = cache.emplace(line.runs, convert(line, inputs.theme, inputs.fontSize)).first;
            }
        }
        text += found->second.text;
        shown.push_back(&found->second);
    }

    const Range remembered = selectedRange();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(inputs.fontSize);
    if (document()->defaultFont() != font)
        document()->setDefaultFont(font);
    // Before the old cache goes: entries of m_shown not carried over are still alive, so no new
    // entry can have the address of a dropped one.
    replaceText(text, shown);
    m_lineCache = std::move(cache);
    m_shown = std::move(shown);
    if (remembered.length > 0) {
        const qsizetype location = std::min(remembered.location, text.size());
        setSelectedRange({location, std::min(remembered.length, text.size() - location)});
    }
    m_findSignature.reset();
}

void SelectableOutputText::replaceText(const QString& text, const std::vector<const ConvertedLine*>& lines) {
    // The smallest number of old lines to drop after which the old lines continue into the new.
    constexpr std::size_t maxShift = 64;
    std::size_t bestShift = 0;
    std::size_t bestKeep = 0;
    for (std::size_t shift = 0; shift <= std::min(m_shown.size(), maxShift) && bestKeep == 0; ++shift) {
        std::size_t keep = 0;
        while (shift + keep < m_shown.size() && keep < lines.size() && m_shown[shift + keep] == lines[keep])
            ++keep;
        if (keep > 0) {
            bestShift = shift;
            bestKeep = keep;
        }
    }
    if (bestKeep == 0) {
        std::vector<QList<QTextLayout::FormatRange>> formats;
        formats.reserve(lines.size());
        for (const ConvertedLine* line : lines)
            formats.push_back(line->formats);
        setContent(text, formats);
        return;
    }
    spliceLines(int(bestShift), int(bestKeep), {lines.begin() + std::ptrdiff_t(bestKeep), lines.end()}, text);
}

void SelectableOutputText::applyFindHighlights(const Inputs& inputs) {
    if (isSelecting())
        return;
    FindSignature signature{inputs.findLineRanges, inputs.currentFind, inputs.contentGeneration, inputs.lines.size()};
    if (signature == m_findSignature)
        return;
    m_findSignature = std::move(signature);

    std::vector<Highlight> highlights;
    const qsizetype length = text().size();
    const auto lineCount = std::int64_t(std::min(inputs.lines.size(), m_lineStarts.size()));
    const auto add = [&](std::int64_t line, const TerminalFindRange& range, const QColor& color) {
        if (line < 0 || line >= lineCount)
            return;
        const qsizetype start = m_lineStarts[std::size_t(line)] + range.location;
        if (range.location < 0 || start >= length)
            return;
        const qsizetype cut = std::min(range.length, length - start);
        if (cut > 0)
            highlights.push_back({{start, cut}, color});
    };
    for (const auto& [line, ranges] : inputs.findLineRanges)
        for (const TerminalFindRange& range : ranges)
            add(line, range, m_findColor);
    if (inputs.currentFind)
        add(inputs.currentFind->line, inputs.currentFind->range, m_currentFindColor);
    setFindHighlights(std::move(highlights));
}

std::optional<QSizeF> SelectableOutputText::sizeThatFits(std::optional<double> proposedWidth) const {
    if (!proposedWidth || !std::isfinite(*proposedWidth) || *proposedWidth <= 0)
        return m_lastMeasuredSize;
    const int width = int(std::floor(*proposedWidth));
    if (auto found = m_heightByWidth.find(width); found != m_heightByWidth.end()) {
        m_lastMeasuredSize = QSizeF(width, found->second);
        return m_lastMeasuredSize;
    }
    // Setting the same width again would lay the whole text out anew.
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    const int height = int(std::ceil(document()->documentLayout()->documentSize().height()));
    m_heightByWidth.emplace(width, height);
    m_lastMeasuredSize = QSizeF(width, height);
    return m_lastMeasuredSize;
}

int SelectableOutputText::heightForWidth(int width) const {
    const std::optional<QSizeF> size = sizeThatFits(width);
    return size ? int(size->height()) : 0;
}

QSize SelectableOutputText::sizeHint() const {
    const std::optional<QSizeF> size = sizeThatFits(width() > 0 ? std::optional<double>(width()) : std::nullopt);
    return size ? size->toSize() : QSize(0, 0);
}

} // namespace kelvra
