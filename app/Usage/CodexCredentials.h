#pragma once

#include <optional>
#include <string>

#include "core/IsoDate.h"

namespace kelvra {

// The sign-in read from a Codex "auth.json". The tokens are secrets: never logged or shown.
struct CodexCredentials final {
    std::optional<std::string> accessToken;  // trimmed, never empty
    std::optional<std::string> refreshToken; // trimmed, never empty
    std::optional<std::string> accountID;    // trimmed; may be empty when the file has the member
    bool hasAPIKey = false;                  // the key itself is not kept
    std::optional<Date> expiresAt;           // the access token's "exp" claim

    bool operator==(const CodexCredentials&) const = default;
};

} // namespace kelvra
