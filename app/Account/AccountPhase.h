#pragma once

#include <string>
#include <utility>

namespace kelvra {

// Where the user's product account stands, as the account controller publishes it. Only
// needsAttention carries a message: the sentence the account gate shows.
struct AccountPhase final {
    enum class Kind { needsAttention, disabled, dormant, signedOut, signedIn };

    Kind kind = Kind::disabled;
    std::string message;

    static AccountPhase needsAttention(std::string message) { return {Kind::needsAttention, std::move(message)}; }
    static AccountPhase of(Kind kind) { return {kind, {}}; }

    // The account is not usable and the user must act: the account gate comes up.
    bool wantsUser() const { return kind == Kind::dormant || kind == Kind::signedOut || kind == Kind::needsAttention; }

    bool operator==(const AccountPhase&) const = default;
};

} // namespace kelvra
