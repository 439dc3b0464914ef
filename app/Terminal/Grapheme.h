#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvra::Grapheme {

// The code point at `pos` of valid UTF-8 text, and how many bytes it takes.
char32_t decode(std::string_view text, std::size_t pos, std::size_t& length);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The byte offset just past the extended grapheme cluster that starts at `pos` of valid UTF-8
// text: a base character with its combining marks, a Hangul syllable, an emoji sequence joined
// by ZWJ, a pair of regional indicators.
std::size_t clusterEnd(std::string_view text, std::size_t pos);

// Whether a character never starts a cluster of its own (combining marks, ZWJ, spacing marks):
// arriving on its own, it belongs to the character written just before it.
bool extendsPrevious(char32_t codePoint);

} // namespace kelvra::Grapheme
