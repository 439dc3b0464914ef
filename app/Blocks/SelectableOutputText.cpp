#include "Blocks/SelectableOutputText.h"

#include "Terminal/StyledTextFormat.h"
#include "Terminal/TerminalLinkOpener.h"

#include <QtGui/QFontDatabase>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelvra {

namespace {

void hashInto(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

void hashColor(std::size_t& seed, const TermColor& color) {
    hashInto(seed, std::size_t(color.kind()));
    hashInto(seed, std::size_t(color.index()));
}

QColor withAlpha(const Color& color, double alpha) { return color.withOpacity(alpha).toQColor(); }

void hashStyle(std::size_t& seed, const TextStyle& s) {
    hashColor(seed, s.foreground);
    hashColor(seed, s.background);
    hashInto(seed, std::size_t(s.bold) | std::size_t(s.dim) << 1 | std::size_t(s.italic) << 2
                       | std::size_t(s.underline) << 3 | std::size_t(s.strikethrough) << 4
                       | std::size_t(s.inverse) << 5);
}

template <class FormatOf>
SelectableOutputText::ConvertedLine converted(const StyledLine& line, const FormatOf& formatOf) {
    SelectableOutputText::ConvertedLine result;
    for (const StyledRun& run : line.runs) {
        if (run.text.empty())
            continue;
        const QString text = QString::fromStdString(run.text);
        QTextLayout::FormatRange range;
        range.start = int(result.text.size());
        range.length = int(text.size());
        range.format = formatOf(run);
        result.formats.append(range);
        result.text += text;
    }
    return result;
}

// What is known of a line before it is converted: its length as the conversion counts it and
// whether it is printable ASCII, whose rows can often be told from its length.
LazyLineLayout::DeferredLine measured(const StyledLine& line) {
    LazyLineLayout::DeferredLine deferred;
    deferred.printableAscii = true;
    for (const StyledRun& run : line.runs) {
        if (std::all_of(run.text.begin(), run.text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) {
            deferred.length += qsizetype(run.text.size());
        } else {
            deferred.printableAscii = false;
            // Counted as the conversion counts it, invalid sequences included.
            deferred.length += QString::fromStdString(run.text).size();
        }
    }
    if (deferred.printableAscii && deferred.length > 0) {
        const auto last = std::find_if(line.runs.rbegin(), line.runs.rend(),
                                       [](const StyledRun& run) { return !run.text.empty(); });
        deferred.last = QLatin1Char(last->text.back());
    }
    return deferred;
}

// Beyond this many distinct styles (programs painting in many RGB colours) the formats are made
// anew rather than kept.
constexpr std::size_t maxCachedFormats = 4096;
// How many shown lines a live update may drop at the front and still keep the others.
constexpr std::size_t maxShift = 64;

} // namespace

std::size_t SelectableOutputText::RunsHash::operator()(const std::vector<StyledRun>& runs) const {
    std::size_t seed = runs.size();
    for (const StyledRun& run : runs) {
        hashInto(seed, std::hash<std::string>()(run.text));
        hashStyle(seed, run.style);
    }
    return seed;
}

std::size_t SelectableOutputText::StyleHash::operator()(const TextStyle& style) const {
    std::size_t seed = 0;
    hashStyle(seed, style);
    return seed;
}

SelectableOutputText::SelectableOutputText(QWidget* parent) : CopyOnSelectTextView(parent) {}

SelectableOutputText::ConvertedLine SelectableOutputText::convert(const StyledLine& line, const Theme& theme,
                                                                  double fontSize) {
    return converted(line, [&](const StyledRun& run) {
        return StyledTextFormat::attributed(run, theme, fontSize, true);
    });
}

void SelectableOutputText::apply(const Inputs& inputs) {
    setPaneActivation(PaneActivationKey.read(this));
    onInteractionEnded = inputs.onInteractionEnded;
    onSelectionTrackingChanged = inputs.onSelectionTrackingChanged;
    onOpenLink = TerminalLinkOpenerKey.read(this).open;
    setLinkUnderlineColor(inputs.theme.accent.toQColor());
    setSelectionColor(withAlpha(inputs.theme.accent, 0.35));
    setOpacity(inputs.opacity);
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
        m_formats.clear();
        m_shown.clear();
    }
    if (m_formats.size() > maxCachedFormats)
        m_formats.clear();

    const Range remembered = selectedRange();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(inputs.fontSize);
    setTextFont(font);

    m_theme = inputs.theme;
    m_fontSize = inputs.fontSize;
    const Continuation kept = continuation(inputs.lines, inputs.firstLineNumber);
    m_firstLineNumber = inputs.firstLineNumber;
    if (kept.keep == 0) {
        showDeferred(inputs);
    } else {
        // Edited in place: a busy pane publishes many times a second.
        m_shown.erase(m_shown.begin() + std::ptrdiff_t(kept.dropFront + kept.keep), m_shown.end());
        m_shown.erase(m_shown.begin(), m_shown.begin() + std::ptrdiff_t(kept.dropFront));
        std::vector<ConvertedLine> appended;
        appended.reserve(inputs.lines.size() - kept.keep);
        for (auto line = inputs.lines.begin() + std::ptrdiff_t(kept.keep); line != inputs.lines.end(); ++line) {
            const CachedLine& cached = cachedLine(*line);
            m_shown.push_back({line->id, &cached.first});
            appended.push_back(cached.second);
        }
        spliceLines(int(kept.dropFront), int(kept.keep), std::move(appended));
    }
    dropUnshownLines();

    if (remembered.length > 0) {
        const qsizetype length = textLength();
        const qsizetype location = std::min(remembered.location, length);
        setSelectedRange({location, std::min(remembered.length, length - location)});
    }
    m_findSignature.reset();
}

std::size_t SelectableOutputText::keptFrom(std::size_t shift, const LineRange& lines) const {
    std::size_t keep = 0;
    while (shift + keep < m_shown.size() && keep < lines.size() && m_shown[shift + keep].shows(lines[keep]))
        ++keep;
    return keep;
}

SelectableOutputText::Continuation SelectableOutputText::continuation(const LineRange& lines,
                                                                      std::int64_t firstLineNumber) const {
    // A live window that moved on by more lines than a scan would try (a busy pane publishing
    // seldom) keeps its lines all the same.
    const std::int64_t moved = firstLineNumber - m_firstLineNumber;
    if (moved >= 0 && std::uint64_t(moved) < m_shown.size())
        if (const std::size_t keep = keptFrom(std::size_t(moved), lines); keep > 0)
            return {std::size_t(moved), keep};
    for (std::size_t shift = 0; shift <= std::min(m_shown.size(), maxShift); ++shift)
        if (const std::size_t keep = keptFrom(shift, lines); keep > 0)
            return {shift, keep};
    return {};
}

void SelectableOutputText::showDeferred(const Inputs& inputs) {
    std::vector<LazyLineLayout::DeferredLine> deferred;
    deferred.reserve(inputs.lines.size());
    for (const StyledLine& line : inputs.lines)
        deferred.push_back(measured(line));
    if (inputs.readLine) {
        m_shown.clear();
        m_deferred.clear();
        setLines(std::move(deferred), [this, read = inputs.readLine](int index) {
            return cachedLine(read(std::size_t(index))).second;
        });
        return;
    }
    std::vector<StyledLine> source(inputs.lines.begin(), inputs.lines.end());
    std::vector<ShownLine> shown;
    shown.reserve(source.size());
    for (const StyledLine& line : source)
        shown.push_back({line.id, &line.runs});
    setLines(std::move(deferred),
             [this](int index) { return cachedLine(m_deferred[std::size_t(index)]).second; });
    m_deferred = std::move(source);
    m_shown = std::move(shown);
}

const SelectableOutputText::CachedLine& SelectableOutputText::cachedLine(const StyledLine& line) {
    auto found = m_lineCache.find(line.runs);
    if (found != m_lineCache.end())
        return *found;
    ++m_conversionCount;
    ConvertedLine convertedLine = converted(line, [&](const StyledRun& run) {
        auto format = m_formats.find(run.style);
        if (format == m_formats.end())
            format = m_formats.emplace(run.style, StyledTextFormat::attributed(run, m_theme, m_fontSize, true)).first;
        return format->second;
    });
    return *m_lineCache.emplace(line.runs, std::move(convertedLine)).first;
}

void SelectableOutputText::dropUnshownLines() {
    // Lines that left the window stay cached for a while, so that dropping them costs nothing
    // per update.
    if (m_lineCache.size() <= 2 * m_shown.size() + maxShift)
        return;
    std::unordered_set<const std::vector<StyledRun>*> shown;
    for (const ShownLine& line : m_shown)
        shown.insert(line.runs);
    std::erase_if(m_lineCache, [&](const CachedLine& entry) { return !shown.contains(&entry.first); });
}

void SelectableOutputText::applyFindHighlights(const Inputs& inputs) {
    if (isSelecting())
        return;
    FindSignature signature{inputs.findLineRanges, inputs.currentFind, inputs.contentGeneration, inputs.lines.size()};
    if (signature == m_findSignature)
        return;
    m_findSignature = std::move(signature);

    std::vector<Highlight> highlights;
    const qsizetype length = textLength();
    const auto lineCount = std::int64_t(std::min(inputs.lines.size(), std::size_t(lines().lineCount())));
    const auto add = [&](std::int64_t line, const TerminalFindRange& range, const QColor& color) {
        if (line < 0 || line >= lineCount)
            return;
        const qsizetype start = lines().lineStart(int(line)) + range.location;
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
    const int height = int(std::ceil(heightAtWidth(width)));
    m_heightByWidth.emplace(width, height);
    m_lastMeasuredSize = QSizeF(width, height);
    return m_lastMeasuredSize;
}

int SelectableOutputText::heightForWidth(int width) const {
    const std::optional<QSizeF> size = sizeThatFits(width);
    return size ? int(size->height()) : 0;
}

QSize SelectableOutputText::sizeHint() const {
    // As wide as its longest line: the layouts around it measure their preferred size at their
    // preferred width, and a long text measured at a narrower one (a header's, a widget's
    // default) would have every line wrapped and counted there.
    const std::optional<QSizeF> size = sizeThatFits(std::ceil(lines().unwrappedWidth()));
    return size ? size->toSize() : QSize(0, 0);
}

} // namespace kelvra

#include "moc_SelectableOutputText.cpp"
