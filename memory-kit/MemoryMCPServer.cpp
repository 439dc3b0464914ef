#include "memory-kit/MemoryMCPServer.h"

namespace kelvra::memory {

using nlohmann::json;

namespace {

constexpr const char* kInstructions =
    "Project memory shared by every agent working in this repository. Call memory_search (or session_recall for "
    "what previous sessions did) before starting work. Record durable decisions, fixes, and gotchas with "
    "memory_write (new notes) or memory_append (add to an existing note); existing notes are never overwritten "
    "unless you pass replace: true.";

// Compact JSON on one line with "/" written as "\/". A solidus can only occur inside strings
// (never as JSON syntax, nor inside a UTF-8 multi-byte sequence), so escaping every one is exact.
std::string serialise(const json& value) {
    const std::string compact = value.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(compact.size() + 8);
    for (char c : compact) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

// Writing and freeing parsed JSON recurse once per nesting level, so a hostile line of a few
// hundred thousand brackets would overflow the stack. No MCP message comes near this depth.
constexpr int kMaxNestingDepth = 256;

bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

MemoryMCPServer::MemoryMCPServer(Config config)
    : m_config(std::move(config)), m_clock([] { return std::chrono::system_clock::now(); }) {}

std::optional<std::string> MemoryMCPServer::handle(std::string_view message) {
    if (nestsTooDeeply(message))
        return encodeError(nullptr, -32700, "Parse error");
    json request = json::parse(message.begin(), message.end(), nullptr, false);
    if (request.is_discarded() || !(request.is_object() || request.is_array()))
        return encodeError(nullptr, -32700, "Parse error");
    if (!request.is_object())
        return encodeError(nullptr, -32600, "Batch requests are not supported");

    const auto idMember = request.find("id");
    if (idMember == request.end())
        return std::nullopt; // a notification: nothing is run, nothing is answered
    const json& id = *idMember;
    const auto methodMember = request.find("method");
    const std::string method =
        methodMember != request.end() && methodMember->is_string() ? methodMember->get<std::string>() : "";
    const auto paramsMember = request.find("params");
    const json params =
        paramsMember != request.end() && paramsMember->is_object() ? *paramsMember : json::object();

    if (method == "initialize")
        return encode(id, initializeResult(params));
    if (method == "ping")
        return encode(id, json::object());
    if (method == "tools/list")
        return encode(id, json{{"tools", toolDescriptors()}});
    if (method == "tools/call")
        return handleToolCall(id, params);
    return encodeError(id, -32601, "Method not found: " + method);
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

std::optional<std::string> MemoryMCPServer::encode(const json& resultID, json result) const {
    return serialise(json{{"jsonrpc", "2.0"}, {"id", resultID}, {"result", std::move(result)}});
}

std::optional<std::string> MemoryMCPServer::encodeError(const json& errorID, int code,
                                                        const std::string& message) const {
    return serialise(
        json{{"jsonrpc", "2.0"}, {"id", errorID}, {"error", {{"code", code}, {"message", message}}}});
}

std::optional<std::string> MemoryMCPServer::toolText(const json& id, const std::string& text, bool isError) const {
    return encode(id, json{{"content", json::array({json{{"type", "text"}, {"text", text}}})}, {"isError", isError}});
}

} // namespace kelvra::memory
