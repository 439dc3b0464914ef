#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Usage/CodexCredentials.h"

namespace kelvra {

// Reads the sign-in of the Codex command line. For now the rules over one "auth.json" text and
// over its access token (a JWT), which the agent-account probes use. Pure; any thread; nothing
// throws, nothing is logged.
class CodexCredentialReader final {
public:
    CodexCredentialReader() = delete;

    struct JwtProfile {
        std::optional<std::string> email;
        std::optional<std::string> planType;

        bool operator==(const JwtProfile&) const = default;
    };

    // The document as JSON, or as hexadecimal text of it ("0x" allowed): credentials when it has
    // a non-blank access token or a non-empty "OPENAI_API_KEY"; none otherwise, or when a known
    // member has another JSON type.
    static std::optional<CodexCredentials> parse(std::string_view text);

    // The e-mail (the profile claim's, else the top-level one) and the ChatGPT plan type of the
    // token's claims, trimmed, blanks dropped; both none when the token cannot be decoded.
    static JwtProfile jwtProfile(std::string_view token);

    // The token's "exp" claim; none when it is not a finite number or the token cannot be decoded.
    static std::optional<Date> jwtExpiry(std::string_view token);

private:
    static std::optional<nlohmann::json> decodeJSONWithHexFallback(std::string_view text);
    static std::optional<nlohmann::json> jwtPayload(std::string_view token);
};

} // namespace kelvra
