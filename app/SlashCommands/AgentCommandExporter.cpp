#include "SlashCommands/AgentCommandExporter.h"

#include "SlashCommands/ContainedFolder.h"
#include "SlashCommands/OwnedFile.h"
#include "SlashCommands/SlashCommandInvocation.h"
#include "SlashCommands/TOMLRender.h"
#include "core/DataPaths.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <system_error>

namespace kelvra::AgentCommandExporter {

namespace fs = std::filesystem;

namespace {

struct DesiredFile {
    std::string content;
    std::optional<fs::path> repository; // the root the file must stay inside
};

// A folder where owned files may be deleted, and the repository it belongs to (none: home).
struct DeletionFolder {
    std::string prefix; // the folder followed by "/"
    std::optional<fs::path> repository;
};

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::string replacedArguments(std::string_view body) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at; (at = body.find("$ARGUMENTS", start)) != std::string_view::npos; start = at + 10) {
        result.append(body.substr(start, at - start));
        result += "{{args}}";
    }
    result.append(body.substr(start));
    return result;
}

void writeFile(const std::string& path, const DesiredFile& file) {
    const fs::path target(path);
    if (file.repository) {
        ContainedFolder::create(*file.repository, target.parent_path());
    } else {
        fs::create_directories(target.parent_path());
    }
    DataPaths::writeKeepingMode(file.content, target, DataPaths::Flush::byCaller);
}

} // namespace

std::string contentHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::string fileContent(AgentCommandTarget target, const SlashCommand& command) {
    if (!info(target).toml)
        return command.body + "\n";
    return "description = \"" + TOMLRender::escaped(command.description, false) + "\"\nprompt = \"\"\"\n" +
           TOMLRender::escaped(replacedArguments(command.body), true) + "\n\"\"\"\n";
}

SyncResult sync(const std::vector<SlashCommand>& commands, const AgentCommandExportManifest& manifest,
                const std::vector<std::string>& projectRoots, const fs::path& home) {
    Outcome outcome;
    for (AgentCommandTarget target : allAgentCommandTargets)
        if (isFolder(home / info(target).homeMarker))
            outcome.adoptedTargets.push_back(target);

    std::map<std::string, DesiredFile> desired;
    for (AgentCommandTarget target : outcome.adoptedTargets) {
        const AgentCommandTargetInfo& about = info(target);
        for (const SlashCommand& command : commands) {
            if (!SlashCommandInvocation::isValidName(command.name))
                continue;
            const std::string file = command.name + std::string(about.extension());
            if (command.scope == SlashCommandScope::user) {
                desired[(home / about.userCommandsFolder / file).string()] = {fileContent(target, command), {}};
            } else if (about.projectCommandsFolder && command.projectRoot) {
                const fs::path root(*command.projectRoot);
                desired[(root / *about.projectCommandsFolder / file).string()] = {fileContent(target, command), root};
            }
        }
    }

    std::map<std::string, std::string> owned = manifest.files;
    const auto writeDesired = [&](const std::string& path, const DesiredFile& file, const std::string& hash) {
        try {
            writeFile(path, file);
            owned[path] = hash;
            outcome.written.push_back(path);
        } catch (const std::exception&) {
            outcome.failures.push_back(path);
        }
    };
    for (const auto& [path, file] : desired) {
        const std::string hash = contentHash(file.content);
        const auto recorded = owned.find(path);
        if (file.repository && !ContainedFolder::leadsInside(*file.repository, fs::path(path).parent_path())) {
            outcome.failures.push_back(path);
            continue;
        }
        const OwnedFile::Current current = OwnedFile::read(path);
        if (current.state == OwnedFile::State::absent) {
            writeDesired(path, file, hash);
        } else if (recorded == owned.end()) {
            outcome.collisions.push_back(path);
        } else if (current.state == OwnedFile::State::unusable || contentHash(current.text) != recorded->second) {
            outcome.skippedEdited.push_back(path);
            owned.erase(recorded);
        } else if (recorded->second == hash) {
            ++outcome.upToDate;
        } else {
            writeDesired(path, file, hash);
        }
    }

    std::vector<DeletionFolder> folders;
    for (AgentCommandTarget target : outcome.adoptedTargets)
        folders.push_back({(home / info(target).userCommandsFolder).string() + "/", {}});
    for (const std::string& root : projectRoots)
        for (AgentCommandTarget target : outcome.adoptedTargets)
            if (const auto folder = info(target).projectCommandsFolder)
                folders.push_back({(fs::path(root) / *folder).string() + "/", fs::path(root)});

    for (auto it = owned.begin(); it != owned.end();) {
        const auto& [path, recorded] = *it;
        const DeletionFolder* folder = nullptr;
        for (const DeletionFolder& candidate : folders)
            if (!folder && path.starts_with(candidate.prefix))
                folder = &candidate;
        if (desired.contains(path) || !folder) {
            ++it;
            continue;
        }
        const OwnedFile::Current current = OwnedFile::read(path);
        if (current.state != OwnedFile::State::text || contentHash(current.text) != recorded) {
            it = owned.erase(it);
            continue;
        }
        std::error_code error;
        const bool inside = !folder->repository || ContainedFolder::leadsInside(*folder->repository, fs::path(path).parent_path());
        if (inside && fs::remove(path, error) && !error) {
            outcome.removed.push_back(path);
            it = owned.erase(it);
        } else {
            outcome.failures.push_back(path);
            ++it;
        }
    }
    // On disk before the manifest that claims them is saved.
    DataPaths::flushFileSystemsOf(outcome.written);
    return {AgentCommandExportManifest{manifest.version, std::move(owned)}, std::move(outcome)};
}

} // namespace kelvra::AgentCommandExporter
