#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra::Base64 {

// Standard alphabet with "=" padding, no line breaks.
std::string encode(std::string_view bytes);

// Base64 in the standard alphabet with its padding, nothing else (no white space); none when it
// is not exactly that.
std::optional<std::string> decodeStrict(std::string_view text);

} // namespace kelvra::Base64
