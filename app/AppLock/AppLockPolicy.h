#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra::AppLockPolicy {

inline constexpr std::size_t minimumLength = 8;

// None when the password is acceptable, otherwise the message to show. Length is counted in
// user-perceived characters (extended grapheme clusters) of the UTF-8 text.
std::optional<std::string> validatePassword(std::string_view password);

} // namespace kelvra::AppLockPolicy
