#pragma once

#include "memory-kit/MemoryNoteStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::memory {

// The protocol core of kelvra-memory-mcp: JSON-RPC 2.0, one message per line, answering
// initialize, ping, tools/list and tools/call for the six memory tools. Keeps no connection
// state; every line is handled on its own. Created once by the tool's entry point. Tool problems
// are tool results with isError true; JSON-RPC errors are kept for protocol faults.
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

    // One line without its terminator in, the reply line (no terminator) out; none for
    // notifications.
    std::optional<std::string> handle(std::string_view message);

    static const nlohmann::json& toolDescriptors();
    static std::string alreadyExistsText(const MemoryNote& note);

    // The clock behind the times the write tools stamp; tests fix it.
    void setClock(std::function<Date()> clock) { m_clock = std::move(clock); }

private:
    nlohmann::json initializeResult(const nlohmann::json& params) const;
    std::optional<std::string> encode(const nlohmann::json& resultID, nlohmann::json result) const;
    std::optional<std::string> encodeError(const nlohmann::json& errorID, int code, const std::string& message) const;
    std::optional<std::string> toolText(const nlohmann::json& id, const std::string& text, bool isError) const;

    std::optional<std::string> handleToolCall(const nlohmann::json& id, const nlohmann::json& params);
    std::string searchText(const std::string& query) const;
    std::optional<std::string> handleWrite(const nlohmann::json& id, const nlohmann::json& arguments);
    std::optional<std::string> handleAppend(const nlohmann::json& id, const nlohmann::json& arguments);
    std::string recallText(const nlohmann::json& arguments) const;

    Config m_config;
    std::function<Date()> m_clock;
};

} // namespace kelvra::memory
