#pragma once

#include <string_view>

namespace kelvra::TextTrim {

// Trims of UTF-8 text that the app and both tools apply alike. Only whole characters go: bytes of
// an invalid sequence are never taken for a blank.

// Unicode White_Space at either end: spaces, tabs, line ends, NEL, the no-break and typographic
// spaces, the line and paragraph separators.
std::string_view whitespaceAndNewlines(std::string_view text);

// Tabs and space separators (general category Zs) at either end; line ends stay.
std::string_view spacesAndTabs(std::string_view text);

// Every "/" at the end while more than one character remains: "/" stays "/", "a//" gives "a", so
// a configured folder joins with a file name without a doubled separator.
std::string_view trimmedTrailingSlash(std::string_view text);

} // namespace kelvra::TextTrim
