#pragma once

#include "SlashCommands/SlashCommand.h"
#include "core/ProcessEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::SlashCommandImporter {

// Reads Claude Code's command files: the user folder and ".claude/commands" of each repository.
// Touches only the file system; runs on the slash-command store's worker.

// Claude Code's configuration folder: CLAUDE_CONFIG_DIR as given when set and not empty (no "~"
// expansion), else ".claude" in the home folder. Its "commands" and "skills" hold the user's own.
std::filesystem::path claudeConfigDirectory(const ProcessEnvironment::Variables& environment,
                                            const std::filesystem::path& home);
std::filesystem::path claudeUserCommandsDirectory(const ProcessEnvironment::Variables& environment,
                                                  const std::filesystem::path& home);

// The user folder's commands, then those of each distinct root in ascending order.
std::vector<SlashCommand> scan(const std::filesystem::path& userDirectory, const std::vector<std::string>& projectRoots);

// One commands folder tree: at most 512 ".md" regular files (no hidden entries, no links), in
// path order; files over 1 MiB, not UTF-8, badly named, empty after their front matter, or
// named like an earlier one are skipped.
std::vector<SlashCommand> scanDirectory(const std::filesystem::path& folder, SlashCommandScope scope,
                                        const std::optional<std::string>& projectRoot);

} // namespace kelvra::SlashCommandImporter
