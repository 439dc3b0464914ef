#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/JsonRpcLineServer.h"
#include "crew-kit/CrewOp.h"
#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"
#include "crew-kit/CrewSocketPaths.h"
#include "crew-kit/CrewVersion.h"

namespace kelvra::crew {

class CrewTransport;

// The MCP face of kelvra-crew: the methods of an MCP server over the line server in core, eight
// tools mapped one-to-one onto crew operations. It greets the application to learn whether it
// has a crew: outside one it offers no tools. It writes nothing but replies, members in the
// order built and slashes as they are. One instance per process, made by the tool's entry.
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
    // Its methods hold on to this object.
    CrewMCPServer(const CrewMCPServer&) = delete;
    CrewMCPServer& operator=(const CrewMCPServer&) = delete;

    // The reply to one message as one line of JSON (without line feed), or none when no reply
    // is due.
    std::optional<std::string> handle(std::string_view message) { return m_rpc.handle(message); }

    // Serves until `in` ends, writing each reply and a line feed to `out` and flushing it.
    void serve(std::istream& in, std::ostream& out) { m_rpc.serve(in, out); }

    static const nlohmann::ordered_json& toolDescriptors();
    static const std::map<std::string, CrewOp>& operations();
    static CrewArgs flatten(const nlohmann::json& arguments);

private:
    nlohmann::ordered_json initializeResult(const nlohmann::json& params);
    bool isActive();
    nlohmann::ordered_json toolCallResult(const nlohmann::json& params);

    bool m_isInsideKelvra;
    Backend m_backend;
    std::optional<CrewResponse> m_greeting;
    JsonRpcLineServer m_rpc{JsonRpcLineServer::ReplyForm::asBuilt};
};

} // namespace kelvra::crew
