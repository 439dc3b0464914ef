#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "ToolInstallers/ToolInstall.h"

namespace kelvra {

// Puts kelvra-memory-mcp at ~/.kelvra-ide/bin, registers it as the MCP server "kelvra-memory"
// with the agent command lines, and tests the installed copy and a remote memory endpoint with
// the MCP handshake. Stateless; everything it does lives in files.
class MemoryMCPInstaller final {
public:
    MemoryMCPInstaller() = delete;

    // The values of ToolInstall::AgentCLI; Gemini is not offered the memory tool.
    enum class CLI { claudeCode = 0, codex = 1, openCode = 3, kimi = 4, droid = 5 };
    static const std::vector<CLI>& allCLIs();
    static std::string rawValue(CLI cli);
    static std::string displayName(CLI cli); // as the success text names it
    static std::filesystem::path presenceMarker(CLI cli);
    static std::filesystem::path configFile(CLI cli);

    static constexpr const char* serverKey = "kelvra-memory";
    // The initialize request both tests send (160 bytes).
    static const std::string& handshakeRequest();
    static std::filesystem::path installedPath();
    // The session folders of the default and the "dev" data directory, joined by ":".
    static std::string sessionsArgument();
    static std::optional<std::filesystem::path> bundledBinaryURL();
    static bool isBinaryInstalled();
    // The installed copy's path; copies only when the content differs. Throws.
    static std::filesystem::path installBinary();

    // Never throw: a success or a failure, each with its text.
    static QCoro::Task<ToolInstall::Outcome> registerCLI(CLI cli);
    static QCoro::Task<ToolInstall::Outcome> testInstalledServer();
    static QCoro::Task<ToolInstall::Outcome> testRemote(std::string urlString, std::string token);
};

} // namespace kelvra
