#pragma once

#include <QString>

#include <optional>

namespace kelvra {

// What the agent in a pane is doing: working, waiting for the user (with what for, when known),
// or done with its turn.
struct CLIAgentSessionStatus final {
    enum class Kind { blocked, inProgress, success };

    Kind kind = Kind::inProgress;
    // Only ever set for blocked. It may come from a hook event in the terminal stream: show it as
    // plain text, never as markup.
    std::optional<QString> message;

    static CLIAgentSessionStatus blocked(std::optional<QString> message = std::nullopt) {
        return {Kind::blocked, std::move(message)};
    }
    static CLIAgentSessionStatus inProgress() { return {Kind::inProgress, std::nullopt}; }
    static CLIAgentSessionStatus success() { return {Kind::success, std::nullopt}; }

    bool isBlocked() const { return kind == Kind::blocked; }
    bool isInProgress() const { return kind == Kind::inProgress; }
    bool isSuccess() const { return kind == Kind::success; }

    bool operator==(const CLIAgentSessionStatus&) const = default;
};

} // namespace kelvra
