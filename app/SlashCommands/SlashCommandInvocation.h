#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// A typed "/name arguments" line.
struct SlashCommandInvocation {
    std::string name;
    std::string arguments; // trimmed of spaces; line breaks inside stay

    bool operator==(const SlashCommandInvocation&) const = default;

    // The command name rule: not empty, and every character a letter, a number, "-", "_", ":"
    // or "." (so never white space or "/", and always one path component).
    static bool isValidName(std::string_view name);

    // The invocation a typed text holds, or none when it does not begin with "/" and a valid name.
    static std::optional<SlashCommandInvocation> parse(std::string_view text);
};

} // namespace kelvra
