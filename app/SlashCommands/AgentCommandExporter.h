#pragma once

#include "SlashCommands/AgentCommandTarget.h"
#include "SlashCommands/OwnershipManifest.h"
#include "SlashCommands/SlashCommand.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// slash_command_exports.json: the exported command files this application owns.
using AgentCommandExportManifest = OwnershipManifest;

// Mirrors slash commands into the command folders of Codex, Droid, Gemini and OpenCode (only
// those whose folder exists in the home folder). Owns exactly what it wrote: a file is rewritten
// or deleted only while its content still has the hash the manifest recorded, so a file the user
// wrote or changed is never touched. Stateless; runs on the slash-command store's worker.
namespace AgentCommandExporter {

struct Outcome {
    std::vector<std::string> written;
    std::vector<std::string> removed;
    int upToDate = 0;
    std::vector<std::string> collisions;    // present, not ours: left alone
    std::vector<std::string> skippedEdited; // ours but changed by the user: left alone, disowned
    std::vector<std::string> failures;      // a write or deletion that failed; retried next time
    std::vector<AgentCommandTarget> adoptedTargets;

    bool operator==(const Outcome&) const = default;
};

struct SyncResult {
    AgentCommandExportManifest manifest;
    Outcome outcome;
};

// Writes the desired files and removes the owned ones no longer desired, under the folders of the
// adopted targets in `home` and in each of `projectRoots`. Never throws. A command whose name fails
// the name rule is not exported. Under a repository, a folder that leads outside it (through a
// link) makes its file a failure.
SyncResult sync(const std::vector<SlashCommand>& commands, const AgentCommandExportManifest& manifest,
                const std::vector<std::string>& projectRoots, const std::filesystem::path& home);

// The exported file of a command for a target: the body for Markdown; description and prompt
// ($ARGUMENTS as {{args}}) for Gemini's TOML.
std::string fileContent(AgentCommandTarget target, const SlashCommand& command);

// 64-bit FNV-1a of the UTF-8 bytes as 16 lower-case hexadecimal digits: the hash of every
// ownership manifest.
std::string contentHash(std::string_view text);

} // namespace AgentCommandExporter
} // namespace kelvra
