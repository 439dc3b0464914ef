#include "MCP/MCPWorkspaceSync.h"

#include <nlohmann/json.hpp>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/PrivateDirectory.h"
#include "MCP/RepositoryRoots.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace kelvra::MCPWorkspaceSync {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t maxConfigBytes = 1024 * 1024;

struct WantedServer final {
    std::string name;
    Json entry;
};

// A root's .mcp.json as found: its document (empty when there is no file) and, when the file
// exists, its bytes.
struct FoundConfig final {
    Json document;
    std::optional<std::string> bytes;
};

// None when the root must fail: the entry is not a regular file, or it cannot be read within
// the limit, or it holds no JSON object. A link is never followed: it could copy another file,
// perhaps another program's credentials, into the repository and the backup folder.
std::optional<FoundConfig> readConfig(const fs::path& file) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(file, error).type();
    if (type == fs::file_type::not_found)
        return FoundConfig{Json::object(), std::nullopt};
    if (type != fs::file_type::regular)
        return std::nullopt;
    auto bytes = DataPaths::readBounded(file, maxConfigBytes);
    if (!bytes)
        return std::nullopt;
    Json document = Json::parse(*bytes, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    return FoundConfig{std::move(document), std::move(bytes)};
}

// The pretty form agents read, keys sorted; none when the document cannot be serialised.
std::optional<std::string> configBytes(const Json& document) {
    try {
        return document.dump(2) + "\n";
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// One root's share of the sync, added to `outcome`.
void syncRoot(const std::string& root, const std::vector<WantedServer>& wanted,
              const std::set<std::string>& enabledNames, const std::vector<std::string>& ownedBefore,
              const fs::path& backupDirectory, Outcome& outcome) {
    const fs::path file = fs::path(root) / ".mcp.json";
    auto config = readConfig(file);
    if (!config) {
        outcome.failedRoots.push_back(root);
        return;
    }
    Json& document = config->document;
    const auto found = document.find("mcpServers");
    Json servers = found != document.end() && found->is_object() ? *found : Json::object();
    const Json before = servers;

    const std::set<std::string> previouslyOwned(ownedBefore.begin(), ownedBefore.end());
    for (const std::string& name : previouslyOwned) {
        if (!enabledNames.contains(name))
            servers.erase(name);
    }
    std::vector<std::string> owned;
    for (const WantedServer& server : wanted) {
        if (servers.contains(server.name) && !previouslyOwned.contains(server.name)) {
            outcome.conflicts.push_back(root + ": " + server.name);
            continue;
        }
        servers[server.name] = server.entry;
        owned.push_back(server.name);
    }
    std::sort(owned.begin(), owned.end());

    if (servers != before) {
        document["mcpServers"] = std::move(servers);
        const auto bytes = configBytes(document);
        if (!bytes) {
            outcome.failedRoots.push_back(root);
            return;
        }
        if (config->bytes)
            backUpOnce(*config->bytes, root, backupDirectory);
        try {
            writeConfig(*bytes, file);
        } catch (const std::exception&) {
            outcome.failedRoots.push_back(root); // the caller keeps the root's previous list
            return;
        }
    } else if (!config->bytes) {
        // No file and nothing to put in one: counted nowhere.
        outcome.managedByRoot[root] = std::move(owned);
        return;
    }
    outcome.syncedRoots.push_back(root);
    outcome.managedByRoot[root] = std::move(owned);
}

} // namespace

Outcome sync(const std::vector<EnabledServer>& enabled, const ManagedByRoot& managedByRoot,
             const std::vector<std::string>& roots, const fs::path& backupDirectory) {
    std::set<std::string> enabledNames;
    std::vector<WantedServer> wanted;
    for (const EnabledServer& server : enabled) {
        enabledNames.insert(server.connector.id);
        wanted.push_back({server.connector.id, serverJSON(server.connector, server.hasKey)});
    }
    static const std::vector<std::string> noNames;
    Outcome outcome;
    for (const std::string& root : roots) {
        const auto owned = managedByRoot.find(root);
        syncRoot(root, wanted, enabledNames, owned == managedByRoot.end() ? noNames : owned->second,
                 backupDirectory, outcome);
    }
    return outcome;
}

Json serverJSON(const MCPConnector& connector, bool includeKey) {
    if (const auto* stdio = std::get_if<MCPStdioTransport>(&connector.transport))
        return {{"type", "stdio"}, {"command", stdio->command}, {"args", stdio->args}};
    Json entry{{"type", "http"}, {"url", std::get<MCPHTTPTransport>(connector.transport).url}};
    if (includeKey && connector.apiKey)
        entry["headers"] = Json::object({{connector.apiKey->header, "${" + connector.keyEnvVar() + "}"}});
    return entry;
}

void backUpOnce(std::string_view contents, const std::string& root, const fs::path& backupDirectory) {
    std::string name;
    if (const auto first = root.find_first_not_of('/'); first != std::string::npos) {
        for (const char c : std::string_view(root).substr(first, root.find_last_not_of('/') + 1 - first))
            name += c == '/' ? std::string_view("__") : std::string_view(&c, 1);
    }
    name += ".mcp.json";
    try {
        PrivateDirectory::createOwned(backupDirectory);
        // Claimed exclusively: an existing backup, or a link planted under its name, stays as it is.
        (void)DataPaths::writeExclusively(contents, backupDirectory / name);
    } catch (const FileError&) {
        // A missing backup never stops the write.
    }
}

void writeConfig(std::string_view bytes, const fs::path& file) {
    DataPaths::writeKeepingMode(bytes, file);
}

std::optional<std::string> repositoryRoot(const std::string& path) {
    return RepositoryRoots().rootOf(path);
}

std::vector<std::string> workspaceRoots(const std::vector<std::string>& paths) {
    return RepositoryRoots().rootsOf(paths);
}

} // namespace kelvra::MCPWorkspaceSync
