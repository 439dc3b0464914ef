#pragma once

#include <optional>
#include <string>

namespace kelvra {

// The probed sign-in state of one login. The four texts are only ever present with signedIn.
struct AgentAccountStatus final {
    enum class SignIn {
        unknown, // the probe could not run or did not finish
        signedIn,
        signedOut,
    };

    SignIn signIn = SignIn::unknown;
    std::optional<std::string> email;
    std::optional<std::string> plan;
    std::optional<std::string> organization; // Claude Code only
    // Changes whenever a different or renewed login is stored in the folder.
    std::optional<std::string> loginFingerprint;

    bool operator==(const AgentAccountStatus&) const = default;
};

} // namespace kelvra
