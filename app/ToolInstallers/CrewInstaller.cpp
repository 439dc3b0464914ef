#include "ToolInstallers/CrewInstaller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "ToolInstallers/ToolConfigFiles.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace fs = std::filesystem;
using ToolInstall::Outcome;

namespace {


ToolConfig::JsonShape shapeOf(CrewInstaller::CLI cli) {
    return cli == CrewInstaller::CLI::openCode ? ToolConfig::JsonShape::openCode : ToolConfig::JsonShape::mcpServers;
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Edits one configuration file; the failure's text, or none.
std::optional<std::string> edit(CrewInstaller::CLI cli, const fs::path& home, bool adding) {
    const std::string server = CrewInstaller::serverName;
    const std::string program = CrewInstaller::installedPath().string();
    try {
        if (cli == CrewInstaller::CLI::codex) {
            ToolConfig::rewriteTomlConfig(CrewInstaller::configFile(cli, home), server, [&](std::string text) {
                return adding ? ToolConfig::tomlRegistering(text, server, program, {"mcp"})
                              : ToolConfig::tomlRemoving(text, server);
            });
        } else {
            const ToolConfig::JsonShape shape = shapeOf(cli);
            const ToolConfig::Json seed = adding && cli == CrewInstaller::CLI::openCode
                                              ? ToolConfig::Json{{"$schema", ToolConfig::openCodeSchema}}
                                              : ToolConfig::Json::object();
            ToolConfig::rewriteJson(
                CrewInstaller::configFile(cli, home), seed,
                [&](ToolConfig::Json root) {
                    return adding ? ToolConfig::jsonRegistering(std::move(root), shape, server,
                                                                ToolConfig::jsonEntry(shape, program, {"mcp"}))
                                  : ToolConfig::jsonRemoving(std::move(root), shape, server);
                },
                ToolConfig::Slashes::plain);
        }
    } catch (const std::exception& error) {
        return ToolConfig::describe(error);
    }
    return std::nullopt;
}

} // namespace

const std::vector<CrewInstaller::CLI>& CrewInstaller::allCLIs() {
    static const std::vector<CLI> all{CLI::claudeCode, CLI::codex, CLI::gemini, CLI::openCode, CLI::kimi, CLI::droid};
    return all;
}

std::string CrewInstaller::rawValue(CLI cli) {
    switch (cli) {
    case CLI::claudeCode: return "claudeCode";
    case CLI::codex: return "codex";
    case CLI::gemini: return "gemini";
    case CLI::openCode: return "openCode";
    case CLI::kimi: return "kimi";
    case CLI::droid: return "droid";
    }
    return {};
}

std::optional<CrewInstaller::CLI> CrewInstaller::fromRawValue(const std::string& raw) {
    for (const CLI cli : allCLIs()) {
        if (rawValue(cli) == raw)
            return cli;
    }
    return std::nullopt;
}

std::string CrewInstaller::displayName(CLI cli) {
    switch (cli) {
    case CLI::claudeCode: return "Claude Code";
    case CLI::codex: return "Codex";
    case CLI::gemini: return "Gemini";
    case CLI::openCode: return "OpenCode";
    case CLI::kimi: return "Kimi Code";
    case CLI::droid: return "Droid";
    }
    return {};
}

fs::path CrewInstaller::presenceMarker(CLI cli, const fs::path& home) {
    return ToolInstall::presenceMarker(static_cast<ToolInstall::AgentCLI>(cli), home);
}

fs::path CrewInstaller::configFile(CLI cli, const fs::path& home) {
    return ToolInstall::configFile(static_cast<ToolInstall::AgentCLI>(cli), home);
}

bool CrewInstaller::isRegistered(CLI cli, const fs::path& home) {
    const std::optional<std::string> bytes = DataPaths::readBounded(configFile(cli, home), 64ull << 20);
    if (!bytes)
        return false;
    if (cli == CLI::codex)
        return ToolConfig::tomlHasOwnTable(*bytes, serverName) || ToolConfig::tomlHasHandWrittenEntry(*bytes, serverName);
    const ToolConfig::Json root = ToolConfig::Json::parse(*bytes, nullptr, false, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    const auto servers = root.find(ToolConfig::serversMember(shapeOf(cli)));
    return servers != root.end() && servers->is_object() && servers->contains(serverName);
}

fs::path CrewInstaller::installedPath() { return ToolInstall::installedPath("kelvra-crew"); }

std::optional<fs::path> CrewInstaller::bundledBinaryURL() {
    return ToolInstall::bundledProgram(KELVRA_CREW_TOOL_BUILD_PATH, "kelvra-crew");
}

bool CrewInstaller::installBinary() {
    const std::optional<fs::path> bundled = bundledBinaryURL();
    if (!bundled)
        throw std::runtime_error("The crew helper is missing from this build — reinstall with scripts/install_apps.");
    return installBinary(*bundled, installedPath());
}

bool CrewInstaller::installBinary(const fs::path& from, const fs::path& to) { return ToolInstall::installProgram(from, to); }

QCoro::Task<Outcome> CrewInstaller::registerCLI(CLI cli, fs::path home) {
    const fs::path program = installedPath();
    if (!ToolInstall::isExecutableFile(program))
        co_return Outcome::failure(std::string("Install the helper first."));
    if (cli == CLI::claudeCode) {
        std::vector<std::string> words{program.string(), std::string("mcp")};
        std::string line = ToolInstall::claudeRegistrationCommand(serverName, words);
        const ToolInstall::ShellResult result =
            co_await ToolInstall::runLoginShell(std::move(line), ToolInstall::TailTrim::trimmed);
        co_return result.succeeded ? Outcome::success("Added to Claude Code (user scope).")
                                   : Outcome::failure("claude mcp add failed: " + result.failure);
    }
    // Awaiting a named future: the compiler mishandles temporaries inside a co_await expression.
    QFuture<std::optional<std::string>> editing = QtConcurrent::run([cli, home] { return edit(cli, home, true); });
    const std::optional<std::string> failure = co_await editing;
    co_return failure ? Outcome::failure(*failure) : Outcome::success("Added to " + displayName(cli) + ".");
}

QCoro::Task<Outcome> CrewInstaller::unregister(CLI cli, fs::path home) {
    if (cli == CLI::claudeCode) {
        std::string line = std::string("claude mcp remove --scope user ") + serverName;
        const ToolInstall::ShellResult result =
            co_await ToolInstall::runLoginShell(std::move(line), ToolInstall::TailTrim::trimmed);
        co_return result.succeeded ? Outcome::success("Removed Claude Code.") : Outcome::failure(result.failure);
    }
    QFuture<std::optional<std::string>> editing = QtConcurrent::run([cli, home] { return edit(cli, home, false); });
    const std::optional<std::string> failure = co_await editing;
    co_return failure ? Outcome::failure(*failure) : Outcome::success("Removed " + displayName(cli) + ".");
}

QCoro::Task<CrewInstaller::Provisioned> CrewInstaller::provision(std::set<std::string> alreadyOffered) {
    Provisioned result;
    QFuture<bool> installing = QtConcurrent::run([] {
        try {
            installBinary();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    const bool installed = co_await installing;
    if (!installed)
        co_return result;
    const fs::path home = DataPaths::homeDirectory();
    for (const CLI cli : allCLIs()) {
        if (!entryExists(presenceMarker(cli, home)) || alreadyOffered.contains(rawValue(cli)))
            continue;
        if (isRegistered(cli, home)) {
            result.offered.push_back(rawValue(cli));
            continue;
        }
        QCoro::Task<Outcome> registering = registerCLI(cli, home);
        const Outcome outcome = co_await std::move(registering);
        if (outcome.succeeded) {
            result.added.push_back(cli);
            result.offered.push_back(rawValue(cli));
        }
    }
    co_return result;
}

} // namespace kelvra
