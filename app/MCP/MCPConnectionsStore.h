#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "MCP/MCPWorkspaceSync.h"

namespace kelvra {

// Which connectors the user connected, and which server names this application owns in each
// repository's .mcp.json: the value behind mcp_connections.json in the data directory. Keys live
// in the secret store; the file carries one only while the secret store has not taken a key an
// older version kept there.
struct MCPConnectionsStore final {
    struct Connection final {
        bool isConnected = false;
        std::optional<std::string> apiKey; // never empty
        bool operator==(const Connection&) const = default;
    };

    // Connector id -> its connection: every connector the user ever connected or gave a key,
    // ids outside the catalogue included.
    std::map<std::string, Connection> connections;
    MCPWorkspaceSync::ManagedByRoot managedServersByRoot;

    // The store in `file`; the empty store when there is none or it cannot be used (too large,
    // malformed, a required key missing or of the wrong type, a version other than 1), in which
    // case the file is set aside rather than overwritten by the next write.
    static MCPConnectionsStore load(const std::filesystem::path& file);
    // Throws DecodeError on anything load refuses.
    static MCPConnectionsStore decode(const std::string& bytes);
    // The file's bytes in the store form; only the connections in `keysInFile` carry "apiKey".
    std::string encoded(const std::set<std::string>& keysInFile) const;

    bool operator==(const MCPConnectionsStore&) const = default;
};

} // namespace kelvra
