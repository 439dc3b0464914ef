#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Bytes from the outside world (a child's output, a file read for display) as valid UTF-8: every
// invalid or truncated sequence becomes U+FFFD, as a lenient decoder would show it.
std::string toValidUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

} // namespace kelvra
