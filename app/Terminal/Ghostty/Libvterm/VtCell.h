#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::ghosttyvt {

// A colour packed as kind (high byte) and value (palette index, or 0xRRGGBB).
enum class VtColorKind : std::uint8_t { standard = 0, palette = 1, rgb = 2 };

constexpr std::uint32_t packColor(VtColorKind kind, std::uint32_t value) {
    return std::uint32_t(kind) << 24 | (value & 0xFFFFFF);
}
constexpr VtColorKind colorKind(std::uint32_t packed) { return VtColorKind(packed >> 24); }
constexpr std::uint32_t colorValue(std::uint32_t packed) { return packed & 0xFFFFFF; }

// One cell as the scrollback and the render state keep it: 16 bytes, so that 10,000 rows of
// scrollback stay small. Combining marks beyond the first code point live in the row.
struct VtCell final {
    static constexpr std::uint32_t wideTail = 0xFFFFFFFF; // right half of a wide character

    enum Flag : std::uint16_t {
        bold = 1 << 0,
        italic = 1 << 1,
        underline = 1 << 2,
        blink = 1 << 3,
        inverse = 1 << 4,
        strikethrough = 1 << 5,
    };

    std::uint32_t ch = 0; // first code point; 0 for a cell nothing was written to
    std::uint32_t fg = 0;
    std::uint32_t bg = 0;
    std::uint16_t flags = 0;
    std::uint8_t extraCount = 0; // further code points of the grapheme, in VtRow::extras
    std::uint8_t width = 1;

    bool hasStyling() const { return flags != 0 || fg != 0 || bg != 0; }
};
static_assert(sizeof(VtCell) == 16);

struct VtRow final {
    std::vector<VtCell> cells;
    // The extra code points of the row's cells, in cell order.
    std::u32string extras;

    void clear() {
        cells.clear();
        extras.clear();
    }
};

} // namespace kelvra::ghosttyvt
