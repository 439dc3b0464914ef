#include "crew-kit/CrewToolEntry.h"

#include "core/TextTrim.h"
#include "core/Utf8.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <variant>

#include "crew-kit/CrewCLI.h"
#include "crew-kit/CrewMCPServer.h"
#include "crew-kit/CrewTransport.h"

namespace kelvra::crew::CrewToolEntry {

namespace {

void log(std::ostream& err, const std::string& message) { err << "kelvra-crew: " << message << '\n' << std::flush; }

std::string readStandardInput(std::istream& in) {
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!kelvra::isValidUtf8(bytes))
        return {};
    return std::string(TextTrim::whitespaceAndNewlines(bytes));
}

} // namespace

int run(const std::vector<std::string>& arguments, const CrewEnvironment& environment, std::istream& in,
        std::ostream& out, std::ostream& err) {
    const auto parsed = CrewCLI::parse(arguments);
    if (const auto* usage = std::get_if<CrewCLI::UsageError>(&parsed)) {
        log(err, usage->message);
        return exitUsage;
    }
    CrewCLI::Command command = std::get<CrewCLI::Command>(parsed);
    switch (command.kind) {
    case CrewCLI::Command::Kind::version:
        out << CrewCLI::version << '\n' << std::flush;
        return exitOk;
    case CrewCLI::Command::Kind::help:
        out << CrewCLI::helpText << '\n' << std::flush;
        return exitOk;
    case CrewCLI::Command::Kind::mcp: {
        CrewTransport transport(environment, "mcp");
        CrewMCPServer server(transport, environment);
        server.serve(in, out);
        return exitOk;
    }
    case CrewCLI::Command::Kind::operation:
        break;
    }

    if (command.messageFromStandardInput)
        command.args[*command.messageFromStandardInput] = readStandardInput(in);
    CrewTransport transport(environment, "cli");
    const auto response = transport.send(command.op, command.args);
    if (!response) {
        log(err, CrewTransport::unreachableText);
        return exitUnavailable;
    }
    if (!response->ok) {
        log(err, response->text);
        return exitRefused;
    }
    out << response->text << '\n' << std::flush;
    return exitOk;
}

} // namespace kelvra::crew::CrewToolEntry
