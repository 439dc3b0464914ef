#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "crew-kit/CrewOp.h"
#include "crew-kit/CrewRequest.h"

namespace kelvra::crew {

// The command-line grammar of kelvra-crew: a pure function of the argument list.
namespace CrewCLI {

extern const char* const version;
extern const char* const helpText;

struct Command {
    enum class Kind { operation, mcp, version, help };

    Kind kind = Kind::help;
    CrewOp op = CrewOp::hello;
    CrewArgs args;
    // The key of `args` whose value comes from standard input ("message" or "task").
    std::optional<std::string> messageFromStandardInput;

    static Command of(Kind kind) { return Command{kind, CrewOp::hello, {}, std::nullopt}; }
    static Command operation(CrewOp op, CrewArgs args = {}, std::optional<std::string> fromStdin = std::nullopt) {
        return Command{Kind::operation, op, std::move(args), std::move(fromStdin)};
    }
    bool operator==(const Command&) const = default;
};

struct UsageError {
    std::string message;
    bool operator==(const UsageError&) const = default;
};

// `arguments` without the program name.
std::variant<Command, UsageError> parse(const std::vector<std::string>& arguments);

} // namespace CrewCLI
} // namespace kelvra::crew
