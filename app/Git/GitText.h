#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::GitText {

// Undoes git's C-style quoting of a path ("a\tb", "caf\303\251", "say \"hi\""): the text must
// begin and end with a double quote. None when it is not a well-formed quoted name.
std::optional<std::string> cUnquote(std::string_view quoted);

// A path as git printed it: unquoted when git quoted it, else unchanged.
std::string unquotedPath(std::string_view text);

// The first maxCharacters user-perceived characters of UTF-8 text (a base character with its
// combining marks, joiners, variation selectors and modifiers counts once), or none when the
// text is not longer than that.
std::optional<std::string_view> cutToCharacters(std::string_view text, std::size_t maxCharacters);

// A decimal integer: an optional sign and digits only, fitting in 64 bits; none otherwise.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// Without white space and line breaks at both ends.
std::string_view trimmed(std::string_view text);
// Without spaces, tabs and other horizontal white space at both ends (line breaks stay).
std::string_view trimmedHorizontal(std::string_view text);

// The pieces between separators, empty ones kept or dropped.
std::vector<std::string_view> split(std::string_view text, std::string_view separator, bool keepEmpty);

} // namespace kelvra::GitText
