#pragma once

#include <string_view>

namespace kelvra {

// The text without ASCII white space and the Unicode space separators and line breaks that
// shells and editors produce (U+0085, U+00A0, U+2000 to U+200A, U+2028, U+3000…) at either end.
std::string_view trimmedUnicodeSpace(std::string_view text);

} // namespace kelvra
