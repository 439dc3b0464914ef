#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::UnicodeText {

// The character rules of typed text, shared by the fuzzy scorer and the skill and slash-command
// libraries. A character is an extended grapheme cluster (a CR LF pair is one character, and not
// a line feed); a character's class is that of its first code point. Texts are UTF-8; invalid
// bytes count as U+FFFD.

// The text cut into characters.
std::vector<std::string_view> characters(std::string_view text);
// The first code point of a character (U+FFFD for an invalid or empty one).
char32_t firstCodePoint(std::string_view character);
// Whether `text` begins with `prefix` and the prefix ends on a character boundary of the text
// (so "e" is no prefix of "e" with a combining accent, nor "\r" of "\r\n").
bool startsWithCharacters(std::string_view text, std::string_view prefix);

// Unicode White_Space: the spaces below, U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isWhiteSpace(char32_t c);
// The tab and the space separators (general category Zs).
bool isSpace(char32_t c);
// The Alphabetic property.
bool isAlphabetic(char32_t c);
// General category L.
bool isLetter(char32_t c);
// Any Unicode numeric type (digits of every script, "²", "½", Roman numerals...).
bool isNumeric(char32_t c);
// General categories L and N.
bool isLetterOrNumber(char32_t c);
// The numeric value when it is a whole number.
std::optional<long> wholeNumberValue(char32_t c);
// A lower-case character: a single code point with the Lowercase property, or several that
// lower-casing leaves alone and upper-casing changes.
bool isLowercaseCharacter(std::string_view character);

// Full Unicode case mappings without locale tailoring.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The canonical composition (NFC), so canonically equivalent texts compare equal byte for byte.
std::string canonical(std::string_view text);

} // namespace kelvra::UnicodeText
