#pragma once

#include "core/TextTrim.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::memory {

// The Unicode text rules the memory tool and the application must apply identically: case
// mapping, letters and "characters" as a reader counts them (grapheme clusters).
// All texts are UTF-8; invalid sequences are treated as U+FFFD and never split.
namespace MemoryText {

// Full Unicode lower-casing without locale tailoring (the Kelvin sign becomes "k").
std::string lowercased(std::string_view text);

// The byte offsets of the user-perceived character boundaries, 0 and the text's size included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);
// The first / last `count` user-perceived characters (the whole text when it is shorter).
std::string_view prefixCharacters(std::string_view text, std::size_t count);
std::string_view suffixCharacters(std::string_view text, std::size_t count);

// Runs of letters, marks and numbers (general categories L, M, N); everything else separates.
std::vector<std::string> wordsOfLettersMarksNumbers(std::string_view text);

// Decodes one scalar at `offset`, advancing it; invalid bytes give U+FFFD and advance by one.
char32_t decodeScalar(std::string_view text, std::size_t& offset);

} // namespace MemoryText
} // namespace kelvra::memory
