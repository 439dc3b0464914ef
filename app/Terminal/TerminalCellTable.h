#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Terminal/Grapheme.h"
#include "Terminal/StyledText.h"

namespace kelvra {

// One cell as the grid and the block recorder store it: eight bytes instead of a string and a
// full TextStyle, so writing text and scrolling move little memory.
struct PackedCell final {
    // A code point, or (with kClusterBit) the index of a multi-code-point cluster in the table.
    std::uint32_t glyph = ' ';
    // Index of the cell's style in the table; 0 is TextStyle::plain().
    std::uint32_t style = 0;

    bool operator==(const PackedCell&) const = default;
};

// The styles and multi-code-point characters that PackedCell values refer to. Owned by one
// grid or recorder. Both tables only grow until the owner compacts them, which it does when
// `wantsCompaction()` says so, keeping memory bounded however many distinct styles pass by.
class TerminalCellTable final {
public:
    static constexpr std::uint32_t kClusterBit = 0x8000'0000u;
    static constexpr std::uint32_t kPlainStyle = 0;
    // Longest cluster kept in one cell; marks beyond it are dropped.
    static constexpr std::size_t kMaxClusterBytes = 64;

    TerminalCellTable();

    std::uint32_t styleId(const TextStyle& style);
    const TextStyle& style(std::uint32_t id) const { return m_styles[id]; }

    // The glyph of one extended grapheme cluster (valid UTF-8, at least one code point).
    std::uint32_t glyph(std::string_view cluster);
    // The glyph of the cluster text[begin, end): a lone code point is its own glyph, found
    // without the table.
    std::uint32_t glyph(std::string_view text, std::size_t begin, std::size_t end) {
        std::size_t length = 0;
        const char32_t first = Grapheme::decode(text, begin, length);
        return begin + length == end ? std::uint32_t(first) : glyph(text.substr(begin, end - begin));
    }
    // The glyph of `base` with `extension` appended (a combining mark arriving on its own).
    std::uint32_t extendedGlyph(std::uint32_t base, std::string_view extension);
    void appendUtf8(std::string& out, std::uint32_t glyph) const;

    // Calls `visit(glyph)` for each extended grapheme cluster of valid UTF-8 text, in order.
    template <typename Visit>
    void forEachGlyph(std::string_view text, Visit&& visit) {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x80 && (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
                visit(std::uint32_t(b));
                ++i;
                continue;
            }
            const std::size_t end = Grapheme::clusterEnd(text, i);
            visit(glyph(text, i, end));
            i = end;
        }
    }

    // The styled form of a row of cells: a run per stretch of cells with one style, a fresh
    // identifier; no cells give no runs.
    StyledLine styledLine(std::span<const PackedCell> cells) const;

    // Sets `count` cells from `out` on to `cell`.
    static void fill(PackedCell* out, std::size_t count, PackedCell cell);
    // Writes one cell per byte of printable ASCII `run`, all in `style`, from `out` on.
    static void fillAscii(PackedCell* out, std::string_view run, std::uint32_t style);

    // When `text` begins with marks that belong to the character before it (they arrived in a
    // token of their own), the length of that leading part; else 0.
    static std::size_t leadingExtensionLength(std::string_view text) {
        // Marks are never ASCII: most text is done with one test.
        return text.empty() || static_cast<unsigned char>(text[0]) < 0x80 ? 0 : nonAsciiExtensionLength(text);
    }

    bool wantsCompaction() const { return m_styles.size() > m_compactAt || m_clusters.size() > m_compactAt; }
    // Drops every style and cluster that no cell refers to any more. `forEachCell(visit)` must
    // call `visit(PackedCell&)` for every live cell; their indexes are rewritten.
    template <typename ForEachCell>
    void compact(ForEachCell&& forEachCell) {
        beginCompaction();
        forEachCell([this](PackedCell& cell) { remap(cell); });
        endCompaction();
    }

private:
    static std::size_t nonAsciiExtensionLength(std::string_view text);
    void rebuildStyleSlots();
    void beginCompaction();
    void remap(PackedCell& cell);
    void endCompaction();

    std::vector<TextStyle> m_styles;
    // The index from style to id: a power-of-two table of id + 1 (0 is a free slot), looked up
    // by the top bits of the style's hash.
    std::vector<std::uint32_t> m_styleSlots;
    unsigned m_styleSlotShift = 58;
    std::vector<std::string> m_clusters;
    std::unordered_map<std::string, std::uint32_t> m_clusterIds;
    std::size_t m_compactAt = 4096;

    // Compaction state.
    std::vector<std::uint32_t> m_styleMap;
    std::vector<std::uint32_t> m_clusterMap;
    std::vector<TextStyle> m_newStyles;
    std::vector<std::string> m_newClusters;
};

} // namespace kelvra
