#pragma once

#include <string>
#include <string_view>

namespace kelvra::crew::CrewText {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The text without white space, line breaks and Unicode space separators at either end.
std::string_view trimmed(std::string_view text);

} // namespace kelvra::crew::CrewText
