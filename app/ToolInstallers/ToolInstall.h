#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace kelvra::ToolInstall {

// The user-facing outcome of a registration or a test: a success or a failure, each a sentence.
struct Outcome {
    bool succeeded = false;
    std::string text;

    static Outcome success(std::string text) { return {true, std::move(text)}; }
    static Outcome failure(std::string text) { return {false, std::move(text)}; }
    bool operator==(const Outcome&) const = default;
};

// The agent command lines the tools are registered with. Each installer's own list of them uses
// these values.
enum class AgentCLI { claudeCode = 0, codex = 1, gemini = 2, openCode = 3, kimi = 4, droid = 5 };
// Whose existence means the command line was used on this machine (for Claude Code a file).
std::filesystem::path presenceMarker(AgentCLI cli, const std::filesystem::path& home);
// Where the command line keeps its MCP servers.
std::filesystem::path configFile(AgentCLI cli, const std::filesystem::path& home);

// ~/.kelvra-ide/bin/<name>, whatever data profile runs.
std::filesystem::path installedPath(const std::string& name);
bool isExecutableFile(const std::filesystem::path& file);
// The first executable among the program beside this application's executable and the build
// tree's copy.
std::optional<std::filesystem::path> bundledProgram(const std::filesystem::path& buildTreeCopy,
                                                    const std::string& name);

// Copies the program to `to` (folders created 0755) unless the bytes there are the same; false
// when they were. The copy is written beside the destination, made 0755 and renamed over it, so
// the installed program is never missing or half written. Throws FileError.
bool installProgram(const std::filesystem::path& from, const std::filesystem::path& to);

// The last `count` characters of UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count);

// A command line run by the user's login shell, so that its search path finds the agent's
// command line. Ok, or the failure's text: standard error, else standard output, optionally
// trimmed, then its last 300 characters.
struct ShellResult {
    bool succeeded = false;
    std::string failure;
};
enum class TailTrim { trimmed, untrimmed };
QCoro::Task<ShellResult> runLoginShell(std::string commandLine, TailTrim trim,
                                       std::chrono::duration<double> timeout = std::chrono::seconds(30));

// "claude mcp remove ... ; claude mcp add --scope user --transport stdio <server> -- <words>":
// registering replaces an earlier user-scope registration.
std::string claudeRegistrationCommand(const std::string& server, const std::vector<std::string>& commandWords);

} // namespace kelvra::ToolInstall
