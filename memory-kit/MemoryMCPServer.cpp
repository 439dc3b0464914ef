#include "memory-kit/MemoryMCPServer.h"

#include <nlohmann/json.hpp>

namespace kelvra::memory {

using nlohmann::json;

namespace {

constexpr const char* kInstructions =
    "Project memory shared by every agent working in this repository. Call memory_search (or session_recall for "
    "what previous sessions did) before starting work. Record durable decisions, fixes, and gotchas with "
    "memory_write (new notes) or memory_append (add to an existing note); existing notes are never overwritten "
    "unless you pass replace: true.";

} // namespace

MemoryMCPServer::MemoryMCPServer(Config config)
    : m_config(std::move(config)), m_clock([] { return std::chrono::system_clock::now(); }) {
    m_rpc.addMethod("initialize", [this](const json& params) { return initializeResult(params); });
    m_rpc.addMethod("ping", [](const json&) { return json::object(); });
    m_rpc.addMethod("tools/list", [](const json&) { return json{{"tools", toolDescriptors()}}; });
    m_rpc.addMethod("tools/call", [this](const json& params) { return toolCallResult(params); });
}

json MemoryMCPServer::initializeResult(const json& params) const {
    const auto requestedMember = params.find("protocolVersion");
    const std::string requested = requestedMember != params.end() && requestedMember->is_string()
                                      ? requestedMember->get<std::string>()
                                      : std::string();
    std::string negotiated(defaultProtocolVersion);
    for (auto supported : supportedProtocolVersions)
        if (requested == supported)
            negotiated = requested;
    return json{
        {"protocolVersion", negotiated},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo",
         {{"name", m_config.serverName}, {"title", "Kelvra Memory"}, {"version", m_config.serverVersion}}},
        {"instructions", kInstructions},
    };
}

} // namespace kelvra::memory
