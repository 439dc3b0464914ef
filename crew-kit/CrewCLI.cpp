#include "crew-kit/CrewCLI.h"

#include <charconv>
#include <cstdint>

namespace kelvra::crew::CrewCLI {

const char* const version = "kelvra-crew 1.1.0";

const char* const helpText =
    "kelvra-crew — see and talk to the other agents in this Kelvra workspace.\n"
    "\n"
    "Usage:\n"
    "  kelvra-crew whoami                       your name, role, worktree and branch\n"
    "  kelvra-crew list                         every agent here and what it is doing\n"
    "  kelvra-crew send <to> <message...>       message an agent (\"orchestrator\" or \"all\" work too);\n"
    "                                           use - as the message to read it from stdin\n"
    "  kelvra-crew read <name> [--lines N]      what an agent's terminal shows right now\n"
    "  kelvra-crew inbox                        messages that wait for you; reading takes them\n"
    "                                           out of the queue\n"
    "  kelvra-crew spawn <agent> [--name N] <task...>\n"
    "                                           orchestrator only: start a worker (claude, codex, ...)\n"
    "                                           in its own worktree with a task\n"
    "  kelvra-crew interrupt <name>             orchestrator only: stop what a worker is doing\n"
    "  kelvra-crew dismiss <name>               orchestrator only: close a worker's pane\n"
    "  kelvra-crew mcp                          run as an MCP server over stdio\n"
    "  kelvra-crew --version\n"
    "\n"
    "It only works inside a workspace pane of the running Kelvra app.";

namespace {

using Arguments = std::vector<std::string>;

std::string joined(Arguments::const_iterator begin, Arguments::const_iterator end) {
    std::string text;
    for (auto it = begin; it != end; ++it) {
        if (it != begin)
            text += ' ';
        text += *it;
    }
    return text;
}

// An optional sign and decimal digits within the range of a signed 64-bit integer.
bool isInteger(const std::string& text) {
    std::string_view digits(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    const std::string candidate = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(candidate.data(), candidate.data() + candidate.size(), value);
    return error == std::errc() && end == candidate.data() + candidate.size();
}

std::variant<Command, UsageError> parseSend(const Arguments& rest) {
    if (rest.size() < 2)
        return UsageError{"usage: kelvra-crew send <to> <message...>"};
    if (rest.size() == 2 && rest[1] == "-")
        return Command::operation(CrewOp::send, {{"to", rest[0]}}, "message");
    return Command::operation(CrewOp::send, {{"to", rest[0]}, {"message", joined(rest.begin() + 1, rest.end())}});
}

std::variant<Command, UsageError> parseRead(const Arguments& rest) {
    const UsageError usage{"usage: kelvra-crew read <name> [--lines N]"};
    if (rest.empty())
        return usage;
    CrewArgs args{{"name", rest[0]}};
    for (std::size_t i = 1; i < rest.size(); i += 2) {
        if (rest[i] != "--lines" || i + 1 >= rest.size() || !isInteger(rest[i + 1]))
            return usage;
        args["lines"] = rest[i + 1];
    }
    return Command::operation(CrewOp::read, std::move(args));
}

std::variant<Command, UsageError> parseSpawn(const Arguments& rest) {
    const UsageError usage{"usage: kelvra-crew spawn <agent> [--name N] <task...>"};
    if (rest.empty())
        return usage;
    CrewArgs args{{"agent", rest[0]}};
    std::size_t taskStart = 1;
    if (rest.size() > 1 && rest[1] == "--name") {
        if (rest.size() < 3)
            return usage;
        args["name"] = rest[2];
        taskStart = 3;
    }
    if (taskStart >= rest.size())
        return UsageError{"spawn needs a task: kelvra-crew spawn <agent> [--name N] <task...>"};
    if (rest.size() - taskStart == 1 && rest[taskStart] == "-")
        return Command::operation(CrewOp::spawn, std::move(args), "task");
    args["task"] = joined(rest.begin() + static_cast<std::ptrdiff_t>(taskStart), rest.end());
    return Command::operation(CrewOp::spawn, std::move(args));
}

std::variant<Command, UsageError> parseNamed(CrewOp op, const char* word, const Arguments& rest) {
    if (rest.size() != 1)
        return UsageError{std::string("usage: kelvra-crew ") + word + " <name>"};
    return Command::operation(op, {{"name", rest[0]}});
}

} // namespace

std::variant<Command, UsageError> parse(const Arguments& arguments) {
    if (arguments.empty())
        return Command::of(Command::Kind::help);
    const std::string& word = arguments[0];
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (word == "mcp")
        return Command::of(Command::Kind::mcp);
    if (word == "--version" || word == "-v" || word == "version")
        return Command::of(Command::Kind::version);
    if (word == "--help" || word == "-h" || word == "help")
        return Command::of(Command::Kind::help);
    if (word == "whoami")
        return Command::operation(CrewOp::whoami);
    if (word == "list" || word == "ls")
        return Command::operation(CrewOp::list);
    if (word == "inbox" || word == "messages")
        return Command::operation(CrewOp::inbox);
    if (word == "send")
        return parseSend(rest);
    if (word == "read")
        return parseRead(rest);
    if (word == "spawn")
        return parseSpawn(rest);
    if (word == "interrupt")
        return parseNamed(CrewOp::interrupt, "interrupt", rest);
    if (word == "dismiss")
        return parseNamed(CrewOp::dismiss, "dismiss", rest);
    return UsageError{"unknown command \"" + word + "\" — try kelvra-crew help"};
}

} // namespace kelvra::crew::CrewCLI
