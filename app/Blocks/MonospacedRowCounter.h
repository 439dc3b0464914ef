#pragma once

#include <QtCore/QString>
#include <QtGui/QFont>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvra {

// How many rows a line of printable ASCII takes at a width, without shaping it: in a font whose
// printable ASCII characters share one advance in every weight and slant, the rows follow from
// the line's break opportunities the way a text layout that wraps at word boundaries (or
// anywhere, for a word wider than the row) breaks it. Formats may change weight and slant, not
// size or family.
class MonospacedRowCounter final {
public:
    explicit MonospacedRowCounter(const QFont& font);

    // The counter of a font, measured once per font for the process: measuring takes hundreds of
    // glyph metrics, and every block view's text asks for the same few fonts. Main thread only.
    static std::shared_ptr<const MonospacedRowCounter> shared(const QFont& font);

    // None when it cannot tell without shaping: other characters, a font whose characters
    // differ in advance, or a row ending within a glyph's overhang of the edge. `breakBefore`
    // keeps the text's break opportunities for the next width; empty until they are needed.
    std::optional<int> rows(const QString& text, int width, std::vector<bool>& breakBefore) const;

    // Whether a line of printable ASCII of that length, ending in `last`, surely takes one row:
    // told from its length alone.
    bool fitsOneRow(qsizetype length, QChar last, int width) const;

private:
    // Where the row starting at `from` ends: the start of the next row.
    std::optional<qsizetype> rowEnd(const QString& text, qsizetype from, std::int64_t width,
                                    const std::vector<bool>& breakBefore) const;
    std::optional<qsizetype> rowEndAnywhere(const QString& text, qsizetype from, std::int64_t width) const;
    // Whether a row of this advance, ending in `last`, fits; none within its overhang of the edge.
    std::optional<bool> fits(std::int64_t advance, QChar last, std::int64_t width) const;
    std::int64_t overhang(QChar c) const;

    // In 64ths of a pixel, as text layouts measure.
    std::optional<std::int64_t> m_advance;
    std::array<std::int64_t, 95> m_overhang{};
};

} // namespace kelvra
