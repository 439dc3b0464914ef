#include "SlashCommands/SlashCommandStore.h"

#include "Completion/FuzzyMatch.h"
#include "Completion/UnicodeText.h"
#include "SlashCommands/BackgroundScan.h"
#include "SlashCommands/SlashCommandImporter.h"
#include "core/DataPaths.h"
#include "core/ProcessEnvironment.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

std::string countText(std::size_t count) {
    return count == 1 ? "1 command" : std::to_string(count) + " commands";
}

bool storeOrder(const SlashCommand& a, const SlashCommand& b) {
    return std::make_tuple(rawValue(a.scope), std::string_view(a.projectRoot ? *a.projectRoot : std::string()),
                           std::string_view(a.name)) <
           std::make_tuple(rawValue(b.scope), std::string_view(b.projectRoot ? *b.projectRoot : std::string()),
                           std::string_view(b.name));
}

// The indices of available(): the root's project commands, then unshadowed user commands.
std::vector<std::size_t> availableIndices(const std::vector<SlashCommand>& commands,
                                          const std::optional<std::string>& projectRoot) {
    std::vector<std::size_t> project;
    std::set<std::string> names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].scope == SlashCommandScope::project && commands[i].projectRoot == projectRoot) {
            project.push_back(i);
            names.insert(UnicodeText::canonical(commands[i].name));
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i].scope == SlashCommandScope::user && !names.contains(UnicodeText::canonical(commands[i].name)))
            project.push_back(i);
    return project;
}

} // namespace

SlashCommandStore::SlashCommandStore(fs::path manifestPath, QObject* parent)
    : QObject(parent), m_manifestPath(std::move(manifestPath)), m_manifest(AgentCommandExportManifest::load(m_manifestPath)) {}

void SlashCommandStore::refresh(std::vector<std::string> projectRoots, bool importEnabled, bool exportEnabled) {
    Request request{std::move(projectRoots), importEnabled, exportEnabled};
    if (m_refreshes.begin(request))
        start(std::move(request));
}

void SlashCommandStore::start(Request request) {
    const fs::path home = DataPaths::homeDirectory();
    const fs::path userDirectory =
        SlashCommandImporter::claudeUserCommandsDirectory(ProcessEnvironment::current().variables(), home);
    BackgroundScan::start(
        this,
        [request = std::move(request), home, userDirectory, manifest = m_manifest] {
            Scanned scanned;
            if (request.importEnabled)
                scanned.commands = SlashCommandImporter::scan(userDirectory, request.projectRoots);
            const std::vector<SlashCommand> exported =
                request.exportEnabled ? scanned.commands : std::vector<SlashCommand>{};
            if (!exported.empty() || !manifest.files.empty())
                scanned.sync = AgentCommandExporter::sync(exported, manifest, request.projectRoots, home);
            return scanned;
        },
        [this](Scanned scanned) { finishRefresh(std::move(scanned)); });
}

void SlashCommandStore::finishRefresh(Scanned scanned) {
    std::stable_sort(scanned.commands.begin(), scanned.commands.end(), storeOrder);
    if (scanned.commands != m_commands) {
        m_commands = std::move(scanned.commands);
        emit commandsChanged();
    }
    m_repoRoots.clear();
    std::optional<AgentCommandExporter::Outcome> outcome;
    if (scanned.sync) {
        if (scanned.sync->manifest != m_manifest) {
            m_manifest = std::move(scanned.sync->manifest);
            try {
                m_manifest.save(m_manifestPath);
            } catch (const std::exception&) {
                // Kept in memory; the next refresh that changes it tries again.
            }
        }
        outcome = std::move(scanned.sync->outcome);
    }
    m_lastRefreshSummary = summary(m_commands.size(), outcome);
    emit lastRefreshSummaryChanged();
    if (auto queued = m_refreshes.finish(); queued && m_refreshes.begin(*queued))
        start(std::move(*queued));
}

std::vector<SlashCommand> SlashCommandStore::suggestions(std::string_view input, const std::string& workingDirectory,
                                                         std::size_t limit) {
    if (!input.starts_with('/') || input.find('\n') != std::string_view::npos)
        return {};
    const std::string_view query = input.substr(1);
    for (std::string_view character : UnicodeText::characters(query))
        if (UnicodeText::isWhiteSpace(UnicodeText::firstCodePoint(character)))
            return {};
    const std::vector<std::size_t> pool = availableIndices(m_commands, m_repoRoots.rootOf(workingDirectory));
    // The empty query scores 0 everywhere, so it keeps the first `limit` in pool order.
    std::vector<std::string_view> names;
    names.reserve(pool.size());
    for (std::size_t index : pool)
        names.push_back(m_commands[index].name);
    std::vector<SlashCommand> result;
    for (std::size_t position : FuzzyMatch::ranked(query, names, limit))
        result.push_back(m_commands[pool[position]]);
    return result;
}

std::optional<SlashCommand> SlashCommandStore::command(std::string_view name, const std::string& workingDirectory) {
    return resolve(name, m_commands, m_repoRoots.rootOf(workingDirectory));
}

std::vector<SlashCommand> SlashCommandStore::available(const std::vector<SlashCommand>& commands,
                                                       const std::optional<std::string>& projectRoot) {
    std::vector<SlashCommand> result;
    for (std::size_t index : availableIndices(commands, projectRoot))
        result.push_back(commands[index]);
    return result;
}

std::optional<SlashCommand> SlashCommandStore::resolve(std::string_view name, const std::vector<SlashCommand>& commands,
                                                       const std::optional<std::string>& projectRoot) {
    const std::string wanted = UnicodeText::canonical(name);
    for (std::size_t index : availableIndices(commands, projectRoot))
        if (UnicodeText::canonical(commands[index].name) == wanted)
            return commands[index];
    return std::nullopt;
}

std::string SlashCommandStore::summary(std::size_t commandCount,
                                       const std::optional<AgentCommandExporter::Outcome>& outcome) {
    std::string text = countText(commandCount);
    if (!outcome)
        return text;
    if (!outcome->adoptedTargets.empty() && commandCount > 0) {
        text += " \xC2\xB7 synced to ";
        for (std::size_t i = 0; i < outcome->adoptedTargets.size(); ++i)
            text += (i ? ", " : "") + std::string(info(outcome->adoptedTargets[i]).displayName);
    }
    if (const std::size_t kept = outcome->collisions.size() + outcome->skippedEdited.size(); kept > 0)
        text += " \xC2\xB7 " + std::to_string(kept) + " existing file" + (kept == 1 ? "" : "s") + " kept";
    if (!outcome->failures.empty())
        text += " \xC2\xB7 " + std::to_string(outcome->failures.size()) + " failed";
    return text;
}

} // namespace kelvra

#include "moc_SlashCommandStore.cpp"
