#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "ToolInstallers/ToolInstall.h"

namespace kelvra {

// Puts kelvra-crew at ~/.kelvra-ide/bin and registers it, as the MCP server "kelvra-crew", with
// the agent command lines. Stateless; everything it does lives in files.
class CrewInstaller final {
public:
    CrewInstaller() = delete;

    // In the order of every pass over them; the values of ToolInstall::AgentCLI.
    enum class CLI { claudeCode = 0, codex = 1, gemini = 2, openCode = 3, kimi = 4, droid = 5 };
    static const std::vector<CLI>& allCLIs();
    static std::string rawValue(CLI cli);
    static std::optional<CLI> fromRawValue(const std::string& raw);
    static std::string displayName(CLI cli);
    // Whose existence means the command line was used on this machine (for Claude Code a file).
    static std::filesystem::path presenceMarker(CLI cli, const std::filesystem::path& home);
    static std::filesystem::path configFile(CLI cli, const std::filesystem::path& home);
    // Reads files only; any read or parse problem gives false.
    static bool isRegistered(CLI cli, const std::filesystem::path& home);

    static constexpr const char* serverName = "kelvra-crew";
    static std::filesystem::path installedPath();
    static std::optional<std::filesystem::path> bundledBinaryURL();
    // True when the program was copied, false when the installed copy was identical. Throws.
    static bool installBinary();
    static bool installBinary(const std::filesystem::path& from, const std::filesystem::path& to);

    // Never throw: a success or a failure, each with its text.
    static QCoro::Task<ToolInstall::Outcome> registerCLI(CLI cli, std::filesystem::path home);
    static QCoro::Task<ToolInstall::Outcome> unregister(CLI cli, std::filesystem::path home);

    struct Provisioned {
        std::vector<CLI> added;           // registered in this pass
        std::vector<std::string> offered; // raw values registered now or found registered
    };
    // Installs the program and registers it with every present command line not offered before.
    static QCoro::Task<Provisioned> provision(std::set<std::string> alreadyOffered);
};

} // namespace kelvra
