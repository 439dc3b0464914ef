#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MCP/MCPConnector.h"
#include "core/StoreJson.h"

// Writes the connected connectors into the .mcp.json of each workspace repository, and takes out
// again the entries it wrote once their connector is disconnected. Only the names it owns in a
// file are its own: an entry the user wrote under a connector's name is never changed and is
// reported as a conflict. No key enters a repository: an entry refers to the key's variable,
// which reaches the agent through its pane's environment. Stateless; runs on the calling thread.
namespace kelvra::MCPWorkspaceSync {

// Root path -> the server names this application owns in that root's .mcp.json, sorted.
using ManagedByRoot = std::map<std::string, std::vector<std::string>>;

struct EnabledServer final {
    MCPConnector connector;
    bool hasKey = false; // a non-empty key is stored for it
};

// What a sync did. Roots appear exactly as passed in, in processing order.
struct Outcome final {
    // Roots whose file was written, or already held exactly the wanted entries.
    std::vector<std::string> syncedRoots;
    // One "<root>: <name>" per server skipped because the user's own entry has its name.
    std::vector<std::string> conflicts;
    // Roots whose file could not be read, parsed, serialised or written; left untouched.
    std::vector<std::string> failedRoots;
    // For each root that did not fail, the names now owned in its file (possibly none).
    ManagedByRoot managedByRoot;

    bool operator==(const Outcome&) const = default;
};

// Brings every root's .mcp.json to hold the `enabled` servers (catalogue order) under the names
// it owns, given the names owned before. A file that exists is backed up once into
// `backupDirectory` before its first change. Nothing is written when the wanted state is on
// disk, and no file is created with nothing to put in it. Never throws.
Outcome sync(const std::vector<EnabledServer>& enabled, const ManagedByRoot& managedByRoot,
             const std::vector<std::string>& roots, const std::filesystem::path& backupDirectory);

// One server entry: {type, command, args} for a program the agent starts, {type, url} for an
// endpoint, plus "headers" with a reference to the key variable when `includeKey` and the
// connector takes a key.
Json serverJSON(const MCPConnector& connector, bool includeKey);

// Keeps `contents` (a root's .mcp.json as read) as "<root with '/' as '__'>.mcp.json" in
// `backupDirectory` (created 0700), a private 0600 file, unless a backup of that name exists: the
// first copy is kept for good. Failures are ignored.
void backUpOnce(std::string_view contents, const std::string& root, const std::filesystem::path& backupDirectory);

// Replaces `file` whole; an existing file keeps its mode. Throws FileError.
void writeConfig(std::string_view bytes, const std::filesystem::path& file);

// The repository root of `path`, and the distinct roots of `paths` sorted ascending, each as one
// question to RepositoryRoots.
std::optional<std::string> repositoryRoot(const std::string& path);
std::vector<std::string> workspaceRoots(const std::vector<std::string>& paths);

} // namespace kelvra::MCPWorkspaceSync
