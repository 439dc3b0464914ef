#pragma once

#include "core/JsonRpcLineServer.h"
#include "memory-kit/MemoryNoteStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::memory {

// The MCP methods of kelvra-memory-mcp over the line server in core: initialize, ping,
// tools/list and tools/call for the six memory tools, replies with their members sorted and
// slashes escaped. Keeps no connection state; every line is handled on its own. Created once by
// the tool's entry point. Tool problems are tool results with isError true; JSON-RPC errors are
// kept for protocol faults.
class MemoryMCPServer final {
public:
    struct Config {
        MemoryNoteStore store;
        std::vector<std::filesystem::path> sessionsDirs;
        std::string serverName;
        std::string serverVersion;
    };

    static constexpr std::string_view supportedProtocolVersions[] = {"2025-11-25", "2025-06-18"};
    static constexpr std::string_view defaultProtocolVersion = "2025-06-18";

    explicit MemoryMCPServer(Config config);
    // Its methods hold on to this object.
    MemoryMCPServer(const MemoryMCPServer&) = delete;
    MemoryMCPServer& operator=(const MemoryMCPServer&) = delete;

    // One line without its terminator in, the reply line (no terminator) out; none for
    // notifications and blank lines.
    std::optional<std::string> handle(std::string_view message) { return m_rpc.handle(message); }

    // Answers one line of `in` at a time until end of input; each reply is flushed at once.
    void serve(std::istream& in, std::ostream& out) { m_rpc.serve(in, out); }

    static const nlohmann::json& toolDescriptors();
    static std::string alreadyExistsText(const MemoryNote& note);

    // The clock behind the times the write tools stamp; tests fix it.
    void setClock(std::function<Date()> clock) { m_clock = std::move(clock); }

private:
    nlohmann::json initializeResult(const nlohmann::json& params) const;

    nlohmann::json toolCallResult(const nlohmann::json& params);
    std::string searchText(const std::string& query) const;
    nlohmann::json writeResult(const nlohmann::json& arguments);
    nlohmann::json appendResult(const nlohmann::json& arguments);
    std::string recallText(const nlohmann::json& arguments) const;

    Config m_config;
    std::function<Date()> m_clock;
    JsonRpcLineServer m_rpc{JsonRpcLineServer::ReplyForm::sortedEscapedSlashes};
};

} // namespace kelvra::memory
