#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvra::Grapheme {

// The code point at `pos` of valid UTF-8 text, and how many bytes it takes. Inline: the writers
// call it for every character they store.
inline char32_t decode(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[pos + i])); };
    const char32_t lead = b(0);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0 && pos + 1 < text.size()) {
        length = 2;
        return (lead & 0x1F) << 6 | (b(1) & 0x3F);
    }
    if (lead < 0xF0 && pos + 2 < text.size()) {
        length = 3;
        return (lead & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    }
    if (pos + 3 < text.size()) {
        length = 4;
        return (lead & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
    length = 1; // not reached for valid UTF-8
    return 0xFFFD;
}
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The byte offset just past the extended grapheme cluster that starts at `pos` of valid UTF-8
// text: a base character with its combining marks, a Hangul syllable, an emoji sequence joined
// by ZWJ, a pair of regional indicators.
std::size_t clusterEnd(std::string_view text, std::size_t pos);

// The end of the run of ASCII bytes from `pos` that are each a cluster of their own: the run
// stops before the first non-ASCII byte, and also before the ASCII byte just ahead of it (a base
// character that a following mark may join). Writers copy such a run one byte per cell.
std::size_t asciiRunEnd(std::string_view text, std::size_t pos);

// Whether a character never starts a cluster of its own (combining marks, ZWJ, spacing marks):
// arriving on its own, it belongs to the character written just before it.
bool extendsPrevious(char32_t codePoint);

} // namespace kelvra::Grapheme
