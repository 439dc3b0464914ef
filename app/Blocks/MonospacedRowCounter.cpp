#include "Blocks/MonospacedRowCounter.h"

#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

constexpr char16_t firstPrintable = 0x20;
constexpr char16_t lastPrintable = 0x7e;
constexpr std::int64_t unitsPerPixel = 64;
// Fonts differ only by the pane's font size and the few texts that are not terminal output; a
// cache that outgrows this starts afresh.
constexpr qsizetype maxSharedCounters = 32;

std::int64_t units(double pixels) {
    return std::llround(pixels * unitsPerPixel);
}

bool isPrintable(QChar c) {
    return c.unicode() >= firstPrintable && c.unicode() <= lastPrintable;
}

} // namespace

MonospacedRowCounter::MonospacedRowCounter(const QFont& font) {
    std::optional<std::int64_t> advance;
    bool uniform = true;
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            QFont variant = font;
            variant.setBold(bold);
            variant.setItalic(italic);
            const QFontMetricsF metrics(variant);
            for (char16_t c = firstPrintable; c <= lastPrintable; ++c) {
                const std::int64_t width = units(metrics.horizontalAdvance(QChar(c)));
                uniform = uniform && advance.value_or(width) == width;
                advance = width;
                std::int64_t& over = m_overhang[c - firstPrintable];
                over = std::max(over, units(-metrics.rightBearing(QChar(c))));
            }
        }
    }
    if (uniform)
        m_advance = advance;
}

std::shared_ptr<const MonospacedRowCounter> MonospacedRowCounter::shared(const QFont& font) {
    static QHash<QFont, std::shared_ptr<const MonospacedRowCounter>> counters;
    if (const auto found = counters.constFind(font); found != counters.cend())
        return *found;
    if (counters.size() >= maxSharedCounters)
        counters.clear();
    auto counter = std::make_shared<const MonospacedRowCounter>(font);
    counters.insert(font, counter);
    return counter;
}

std::int64_t MonospacedRowCounter::overhang(QChar c) const {
    return m_overhang[c.unicode() - firstPrintable];
}

std::optional<bool> MonospacedRowCounter::fits(std::int64_t advance, QChar last, std::int64_t width) const {
    if (advance > width)
        return false;
    if (advance + overhang(last) <= width)
        return true;
    return std::nullopt;
}

bool MonospacedRowCounter::fitsOneRow(qsizetype length, QChar last, int width) const {
    if (length == 0)
        return true;
    return m_advance && isPrintable(last) && fits(length * *m_advance, last, std::int64_t(width) * unitsPerPixel) == true;
}

std::optional<int> MonospacedRowCounter::rows(const QString& text, int width,
                                              std::vector<bool>& breakBefore) const {
    if (!m_advance || !std::all_of(text.begin(), text.end(), isPrintable))
        return std::nullopt;
    if (text.isEmpty())
        return 1;
    if (fitsOneRow(text.size(), text.back(), width))
        return 1;
    const std::int64_t limit = std::int64_t(width) * unitsPerPixel;

    if (breakBefore.empty()) {
        breakBefore.assign(std::size_t(text.size()) + 1, false);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            breakBefore[std::size_t(at)] = true;
    }

    int rows = 0;
    for (qsizetype from = 0; from < text.size(); ++rows) {
        const std::optional<qsizetype> next = rowEnd(text, from, limit, breakBefore);
        if (!next)
            return std::nullopt;
        from = *next;
    }
    return rows;
}

std::optional<qsizetype> MonospacedRowCounter::rowEnd(const QString& text, qsizetype from, std::int64_t width,
                                                      const std::vector<bool>& breakBefore) const {
    const std::int64_t advance = *m_advance;
    std::int64_t committed = 0;
    qsizetype committedLength = 0;
    std::int64_t spaces = 0;
    qsizetype lastCommitted = from;
    // A row whose committed text is wider than the width (a word longer than the row) is broken
    // again anywhere.
    const auto finish = [&](qsizetype next) -> std::optional<qsizetype> {
        if (committedLength == 0)
            return next;
        const std::optional<bool> fit = fits(committed, text[lastCommitted], width);
        if (!fit)
            return std::nullopt;
        return *fit ? std::optional(next) : rowEndAnywhere(text, from, width);
    };
    qsizetype pos = from;
    while (pos < text.size()) {
        if (text[pos] == QLatin1Char(' ')) {
            while (pos < text.size() && text[pos] == QLatin1Char(' ')) {
                spaces += advance;
                ++pos;
            }
            if (spaces > width)
                return finish(pos); // spaces past the edge end the row
            continue;
        }
        const qsizetype wordStart = pos;
        do
            ++pos;
        while (pos < text.size() && text[pos] != QLatin1Char(' ') && !breakBefore[std::size_t(pos)]);
        const std::int64_t extended = committed + spaces + (pos - wordStart) * advance;
        if (committedLength > 0) {
            const std::optional<bool> fit = fits(extended, text[pos - 1], width);
            if (!fit)
                return std::nullopt;
            if (!*fit)
                return finish(wordStart); // the spaces before the word trail this row
        }
        committed = extended;
        committedLength = pos - from;
        lastCommitted = pos - 1;
        spaces = 0;
    }
    return finish(text.size());
}

std::optional<qsizetype> MonospacedRowCounter::rowEndAnywhere(const QString& text, qsizetype from,
                                                              std::int64_t width) const {
    const std::int64_t advance = *m_advance;
    std::int64_t committed = 0;
    bool empty = true;
    std::int64_t spaces = 0;
    for (qsizetype pos = from; pos < text.size(); ++pos) {
        if (text[pos] == QLatin1Char(' ')) {
            spaces += advance;
            if (spaces > width && (pos + 1 == text.size() || text[pos + 1] != QLatin1Char(' ')))
                return pos + 1;
            continue;
        }
        const std::int64_t extended = committed + spaces + advance;
        if (!empty) {
            const std::optional<bool> fit = fits(extended, text[pos], width);
            if (!fit)
                return std::nullopt;
            if (!*fit)
                return pos;
        }
        committed = extended;
        empty = false;
        spaces = 0;
    }
    return text.size();
}

} // namespace kelvra
