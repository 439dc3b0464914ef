#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Bytes from the outside world (a child's output, a file read for display) as valid UTF-8: every
// invalid or truncated sequence becomes U+FFFD, as a lenient decoder would show it.
std::string toValidUtf8(std::string_view bytes);

} // namespace kelvra
