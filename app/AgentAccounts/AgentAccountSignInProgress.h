#pragma once

#include <optional>
#include <string>

#include "core/Uuid.h"

namespace kelvra {

// The one sign-in of an account that is in progress or has failed: which account, whether it was
// created for this sign-in, the watch's phase, the terminal tab running the login command, and
// the login fingerprint known when it started (a new login must differ from it).
struct AgentAccountSignInProgress final {
    // failed: the watch ended without a new login, or never started; `message` says which.
    struct Phase final {
        enum class Kind { waiting, failed };
        Kind kind = Kind::waiting;
        std::string message;

        static Phase waiting() { return {}; }
        static Phase failed(std::string text) { return {Kind::failed, std::move(text)}; }
        bool isFailed() const { return kind == Kind::failed; }

        bool operator==(const Phase&) const = default;
    };

    Uuid accountID;
    bool isNewAccount = false;
    Phase phase;
    std::optional<Uuid> terminalPaneID;
    std::optional<std::string> baseline;

    bool operator==(const AgentAccountSignInProgress&) const = default;
};

} // namespace kelvra
