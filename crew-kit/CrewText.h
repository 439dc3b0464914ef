#pragma once

#include <string>
#include <string_view>

namespace kelvra::crew::CrewText {

// The text without white space, line breaks and Unicode space separators at either end.
std::string_view trimmed(std::string_view text);

} // namespace kelvra::crew::CrewText
