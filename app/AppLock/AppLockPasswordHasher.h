#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AppLock/AppLockCredential.h"

namespace kelvra::AppLockPasswordHasher {

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes (unnormalised) into 32 bytes; none when the
// derivation reports a failure.
std::optional<std::string> deriveKey(std::string_view password, std::string_view salt, std::uint64_t iterations);

// Whether two byte strings are equal, in a time that depends only on their length.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Whether `password` is the one `credential` was made from, derived with the credential's own
// salt and iteration count. A derivation that fails never matches.
bool verifies(const AppLockCredential& credential, std::string_view password);

} // namespace kelvra::AppLockPasswordHasher
