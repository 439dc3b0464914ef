#pragma once

#include <cstddef>
#include <string>

namespace kelvra::SecureRandom {

// Bytes from the system's cryptographic generator, for tokens, nonces and keys.
std::string bytes(std::size_t count);
// `count` random bytes as lower-case hexadecimal.
std::string hex(std::size_t count);

} // namespace kelvra::SecureRandom
