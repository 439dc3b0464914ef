#include "Terminal/TerminalCellTable.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "Terminal/Grapheme.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvra {

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFF'FFFFu;

std::uint64_t colorKey(const TermColor& color) {
    return std::uint64_t(color.kind()) << 56 ^ std::uint64_t(color.index());
}

// Multiplicative hashing: the table takes the top bits, which mix every input bit.
std::uint64_t styleHash(const TextStyle& s) {
    const std::uint64_t flags = std::uint64_t(s.bold) | std::uint64_t(s.dim) << 1 | std::uint64_t(s.italic) << 2 |
                                std::uint64_t(s.underline) << 3 | std::uint64_t(s.strikethrough) << 4 |
                                std::uint64_t(s.inverse) << 5;
    std::uint64_t h = (colorKey(s.foreground) ^ flags << 48) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ colorKey(s.background)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

} // namespace

TerminalCellTable::TerminalCellTable() {
    m_styles.push_back(TextStyle::plain());
    rebuildStyleSlots();
}

void TerminalCellTable::rebuildStyleSlots() {
    std::size_t size = 64;
    while (size < 2 * m_styles.size())
        size *= 2;
    m_styleSlots.assign(size, 0);
    m_styleSlotShift = unsigned(64 - std::countr_zero(size));
    for (std::uint32_t id = 0; id < m_styles.size(); ++id) {
        std::size_t slot = std::size_t(styleHash(m_styles[id]) >> m_styleSlotShift);
        while (m_styleSlots[slot] != 0)
            slot = (slot + 1) & (size - 1);
        m_styleSlots[slot] = id + 1;
    }
}

std::uint32_t TerminalCellTable::styleId(const TextStyle& style) {
    if (style == TextStyle::plain())
        return kPlainStyle;
    // Open addressing with linear probing; slots hold id + 1, 0 is free. At most half full.
    const std::size_t mask = m_styleSlots.size() - 1;
    std::size_t slot = std::size_t(styleHash(style) >> m_styleSlotShift);
    while (const std::uint32_t entry = m_styleSlots[slot]) {
        if (m_styles[entry - 1] == style)
            return entry - 1;
        slot = (slot + 1) & mask;
    }
    const auto id = std::uint32_t(m_styles.size());
    m_styles.push_back(style);
    if (2 * m_styles.size() > m_styleSlots.size())
        rebuildStyleSlots();
    else
        m_styleSlots[slot] = id + 1;
    return id;
}

std::uint32_t TerminalCellTable::glyph(std::string_view cluster) {
    if (cluster.size() > kMaxClusterBytes) {
        // An endless run of combining marks must not grow one cell without bound.
        std::size_t cut = kMaxClusterBytes;
        while (cut > 0 && (static_cast<unsigned char>(cluster[cut]) & 0xC0) == 0x80)
            --cut;
        cluster = cluster.substr(0, cut);
    }
    std::size_t length = 0;
    const char32_t first = Grapheme::decode(cluster, 0, length);
    if (length == cluster.size())
        return first;
    const auto [it, inserted] = m_clusterIds.try_emplace(std::string(cluster), std::uint32_t(m_clusters.size()));
    if (inserted)
        m_clusters.emplace_back(cluster);
    return it->second | kClusterBit;
}

std::uint32_t TerminalCellTable::extendedGlyph(std::uint32_t base, std::string_view extension) {
    std::string cluster;
    appendUtf8(cluster, base);
    cluster += extension;
    return glyph(cluster);
}

void TerminalCellTable::appendUtf8(std::string& out, std::uint32_t glyph) const {
    if (glyph & kClusterBit)
        out += m_clusters[glyph & ~kClusterBit];
    else
        Grapheme::appendUtf8(out, char32_t(glyph));
}

void TerminalCellTable::fill(PackedCell* out, std::size_t count, PackedCell cell) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i pair = _mm_set1_epi64x(std::int64_t(std::uint64_t(cell.style) << 32 | cell.glyph));
    for (; count - i >= 4; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pair);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 2), pair);
    }
#endif
    for (; i < count; ++i)
        out[i] = cell;
}

void TerminalCellTable::fillAscii(PackedCell* out, std::string_view run, std::uint32_t style) {
    static_assert(sizeof(PackedCell) == 8 && offsetof(PackedCell, glyph) == 0 && offsetof(PackedCell, style) == 4);
    const auto* in = reinterpret_cast<const unsigned char*>(run.data());
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes widen to sixteen (glyph, style) pairs per step.
    const __m128i zero = _mm_setzero_si128();
    const __m128i styles = _mm_set1_epi32(int(style));
    for (; run.size() - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i glyphs[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                   _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        auto* cells = reinterpret_cast<__m128i*>(out + i);
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(cells + 2 * k, _mm_unpacklo_epi32(glyphs[k], styles));
            _mm_storeu_si128(cells + 2 * k + 1, _mm_unpackhi_epi32(glyphs[k], styles));
        }
    }
#endif
    for (; i < run.size(); ++i)
        out[i] = {in[i], style};
}

StyledLine TerminalCellTable::styledLine(std::span<const PackedCell> cells) const {
    StyledLine line;
    std::size_t start = 0;
    while (start < cells.size()) {
        const std::uint32_t style = cells[start].style;
        std::size_t end = start + 1;
        bool ascii = cells[start].glyph < 0x80;
        while (end < cells.size() && cells[end].style == style) {
            ascii &= cells[end].glyph < 0x80;
            ++end;
        }
        StyledRun& run = line.runs.emplace_back(StyledRun{{}, m_styles[style]});
        if (ascii) {
            // The common case: one byte per cell, sized once.
            run.text.resize(end - start);
            char* out = run.text.data();
            for (std::size_t i = start; i < end; ++i)
                *out++ = char(cells[i].glyph);
        } else {
            run.text.reserve(end - start);
            for (std::size_t i = start; i < end; ++i)
                appendUtf8(run.text, cells[i].glyph);
        }
        start = end;
    }
    return line;
}

std::size_t TerminalCellTable::nonAsciiExtensionLength(std::string_view text) {
    std::size_t length = 0;
    if (!Grapheme::extendsPrevious(Grapheme::decode(text, 0, length)))
        return 0;
    return Grapheme::clusterEnd(text, 0);
}

void TerminalCellTable::beginCompaction() {
    m_styleMap.assign(m_styles.size(), kUnmapped);
    m_clusterMap.assign(m_clusters.size(), kUnmapped);
    m_newStyles = {TextStyle::plain()};
    m_styleMap[kPlainStyle] = kPlainStyle;
    m_newClusters.clear();
}

void TerminalCellTable::remap(PackedCell& cell) {
    std::uint32_t& style = m_styleMap[cell.style];
    if (style == kUnmapped) {
        style = std::uint32_t(m_newStyles.size());
        m_newStyles.push_back(m_styles[cell.style]);
    }
    cell.style = style;
    if (cell.glyph & kClusterBit) {
        std::uint32_t& cluster = m_clusterMap[cell.glyph & ~kClusterBit];
        if (cluster == kUnmapped) {
            cluster = std::uint32_t(m_newClusters.size());
            m_newClusters.push_back(m_clusters[cell.glyph & ~kClusterBit]);
        }
        cell.glyph = cluster | kClusterBit;
    }
}

void TerminalCellTable::endCompaction() {
    m_styles = std::move(m_newStyles);
    m_clusters = std::move(m_newClusters);
    rebuildStyleSlots();
    m_clusterIds.clear();
    for (std::uint32_t i = 0; i < m_clusters.size(); ++i)
        m_clusterIds.emplace(m_clusters[i], i);
    // Grow the threshold with what is really in use, so compaction stays rare.
    m_compactAt = std::max<std::size_t>(4096, 2 * std::max(m_styles.size(), m_clusters.size()));
    m_styleMap = {};
    m_clusterMap = {};
    m_newStyles = {};
    m_newClusters = {};
}

} // namespace kelvra
