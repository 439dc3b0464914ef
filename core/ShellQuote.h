#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Wraps text in single quotes for a POSIX shell; an embedded quote becomes '\''.
std::string shellSingleQuote(std::string_view text);

} // namespace kelvra
