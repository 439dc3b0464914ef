#pragma once

#include <nlohmann/json.hpp>

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

// What the MCP tests check of the files they leave behind.
namespace kelvra::test {

// The server entries the sync writes, as agents read them.
inline const char* const githubEntry = R"({"type": "http", "url": "https://api.githubcopilot.com/mcp/"})";
inline const char* const convexEntry =
    R"({"type": "stdio", "command": "npx", "args": ["-y", "convex@latest", "mcp", "start"]})";
inline const char* const context7Entry = R"({"type": "http", "url": "https://mcp.context7.com/mcp"})";
inline const char* const context7EntryWithKey = R"({"type": "http", "url": "https://mcp.context7.com/mcp",
    "headers": {"CONTEXT7_API_KEY": "${KELVRA_MCP_CONTEXT7_KEY}"}})";

// A .mcp.json document holding `entries` in "mcpServers", and `more` top-level members.
inline std::string serversDocument(const std::string& entries, const std::string& more = "") {
    return R"({"mcpServers": {)" + entries + "}" + more + "}";
}

// Named entries as they appear inside "mcpServers".
inline const std::string githubServer = std::string(R"("github": )") + githubEntry;

inline nlohmann::json jsonOf(const std::filesystem::path& file) {
    return nlohmann::json::parse(readFile(file));
}

// jq accepts the file as JSON, as an agent's own reader would.
inline void expectJqReads(const std::filesystem::path& file) {
    const auto result = runProgram({"/usr/bin/jq", "-e", ".", file.string()}, file.parent_path());
    EXPECT_EQ(result.status, 0) << file << " is no JSON jq reads:\n" << readFile(file);
}

// Tells a replaced file from one left alone: a write replaces the entry whole.
inline ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace kelvra::test
