#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crew-kit/CrewOp.h"
#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"
#include "crew-kit/CrewSocketPaths.h"
#include "crew-kit/CrewVersion.h"

namespace kelvra::crew {

class CrewTransport;

// The MCP face of kelvra-crew: JSON-RPC 2.0 over standard input and output, one message per
// line, eight tools mapped one-to-one onto crew operations. It greets the application to learn
// whether it has a crew: outside one it offers no tools. No message ever ends it; it writes
// nothing but replies. One instance per process, made by the tool's entry.
class CrewMCPServer final {
public:
    // None means the application could not be reached.
    using Backend = std::function<std::optional<CrewResponse>(CrewOp, const CrewArgs&)>;

    static constexpr const char* serverName = kToolName;
    static constexpr const char* serverVersion = kToolVersion;
    static constexpr const char* defaultProtocolVersion = "2025-06-18";

    CrewMCPServer(bool isInsideKelvra, Backend backend);
    // The transport must outlive the server.
    CrewMCPServer(CrewTransport& transport, const CrewEnvironment& environment);

    // The reply to one message as one line of JSON (without line feed), or none when no reply
    // is due.
    std::optional<std::string> handle(const std::string& message);

    // Serves until `in` ends, writing each reply and a line feed to `out` and flushing it.
    void serve(std::istream& in, std::ostream& out);

    static const nlohmann::ordered_json& toolDescriptors();
    static const std::map<std::string, CrewOp>& operations();
    static CrewArgs flatten(const nlohmann::json& arguments);

private:
    nlohmann::ordered_json initializeResult(const nlohmann::json& params);
    bool isActive();
    std::optional<std::string> handleToolCall(const nlohmann::json& id, const nlohmann::json& params);

    bool m_isInsideKelvra;
    Backend m_backend;
    std::optional<CrewResponse> m_greeting;
};

} // namespace kelvra::crew
