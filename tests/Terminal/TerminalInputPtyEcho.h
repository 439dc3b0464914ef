#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvra::test {

// Runs a real child in a pseudo-terminal in raw mode, lets `send` write into the terminal, and
// returns exactly the bytes the child read (`expectedLength` of them), as `od` dumped them. Empty
// when the child did not start or did not read that many bytes.
std::string bytesThroughPty(std::size_t expectedLength,
                            const std::function<void(const std::function<void(std::string_view)>& write)>& send);

} // namespace kelvra::test
