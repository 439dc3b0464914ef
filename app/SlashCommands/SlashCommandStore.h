#pragma once

#include "SlashCommands/AgentCommandExporter.h"
#include "SlashCommands/RefreshQueue.h"
#include "SlashCommands/RepositoryRootCache.h"
#include "SlashCommands/SlashCommand.h"

#include <QObject>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The slash-command library: the commands of Claude Code's user folder and of every open
// repository, re-imported and re-exported to other agents on a worker, and the answers the
// composer needs while the user types "/". Owned by the application model for the life of the
// process; main thread only. Keeps and saves the export manifest.
class SlashCommandStore final : public QObject {
    Q_OBJECT

public:
    explicit SlashCommandStore(std::filesystem::path manifestPath, QObject* parent = nullptr);

    // Every imported command: project commands before user ones, then by root, then by name.
    const std::vector<SlashCommand>& commands() const { return m_commands; }
    // "12 commands · synced to Codex, Gemini · 2 existing files kept · 1 failed"; none before the
    // first refresh finishes.
    const std::optional<std::string>& lastRefreshSummary() const { return m_lastRefreshSummary; }
    const AgentCommandExportManifest& manifest() const { return m_manifest; }
    bool isRefreshing() const { return m_refreshes.isRunning(); }

    // Re-imports (when importEnabled) and re-exports (when exportEnabled; an empty export removes
    // what was exported before) on a worker. A request made meanwhile waits; the latest wins.
    void refresh(std::vector<std::string> projectRoots, bool importEnabled, bool exportEnabled);

    // The commands to offer while the input is "/" and a partial name: the first `limit`
    // available in the working directory's repository for "/" alone, else the fuzzy matches of
    // the name, best first. Nothing once the input holds white space after the "/".
    std::vector<SlashCommand> suggestions(std::string_view input, const std::string& workingDirectory,
                                          std::size_t limit);
    // The command a typed name means in that working directory: the repository's own, else the
    // user's.
    std::optional<SlashCommand> command(std::string_view name, const std::string& workingDirectory);

    // The commands usable under a repository root: its project commands, then the user commands
    // that none of them shadows.
    static std::vector<SlashCommand> available(const std::vector<SlashCommand>& commands,
                                               const std::optional<std::string>& projectRoot);
    static std::optional<SlashCommand> resolve(std::string_view name, const std::vector<SlashCommand>& commands,
                                               const std::optional<std::string>& projectRoot);
    static std::string summary(std::size_t commandCount, const std::optional<AgentCommandExporter::Outcome>& outcome);

signals:
    // The command list changed (a refresh that finds the same list says nothing).
    void commandsChanged();
    // A refresh finished and set its summary (even an unchanged one).
    void lastRefreshSummaryChanged();

private:
    struct Request {
        std::vector<std::string> projectRoots;
        bool importEnabled = false;
        bool exportEnabled = false;
    };
    struct Scanned {
        std::vector<SlashCommand> commands;
        std::optional<AgentCommandExporter::SyncResult> sync;
    };

    void start(Request request);
    void finishRefresh(Scanned scanned);

    std::vector<SlashCommand> m_commands;
    std::optional<std::string> m_lastRefreshSummary;
    std::filesystem::path m_manifestPath;
    AgentCommandExportManifest m_manifest;
    RefreshQueue<Request> m_refreshes;
    RepositoryRootCache m_repoRoots;
};

} // namespace kelvra
