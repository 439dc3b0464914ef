#pragma once

#include <string>
#include <string_view>

namespace kelvra::UsageWordCase {

// The word with its first character in upper case and the rest in lower case, by Unicode's full
// case mappings (so "ß" at the start gives "SS"). Invalid UTF-8 is replaced first.
std::string capitalized(std::string_view word);

// The text split at every `separator`, empty pieces dropped, each piece capitalized, joined with
// single spaces: a plan type as a label.
std::string capitalizedWords(std::string_view text, char separator);

// The text in lower case by Unicode's full case mapping.
std::string lowerCased(std::string_view text);

} // namespace kelvra::UsageWordCase
