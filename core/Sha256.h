#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::Sha256 {

std::array<std::uint8_t, 32> digest(std::string_view data);
// Lower-case hexadecimal digest.
std::string hex(std::string_view data);

} // namespace kelvra::Sha256
