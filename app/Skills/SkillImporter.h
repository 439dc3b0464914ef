#pragma once

#include "Skills/Skill.h"
#include "core/ProcessEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::SkillImporter {

// Finds and reads the skill folders of the three scopes. Touches only the file system; runs on
// the skill store's worker.

// "BuiltinSkills" in the application's resource bundle; none without a bundle.
std::optional<std::filesystem::path> builtinSkillsDirectory();
// The personal library: "skills" in Claude Code's configuration folder.
std::filesystem::path claudeUserSkillsDirectory(const ProcessEnvironment::Variables& environment,
                                                const std::filesystem::path& home);

// The skills of one folder (a link to it is followed): its visible sub-folders by name, at most
// 512 skills, each SKILL.md of at most 1 MiB of UTF-8. Empty on any problem with the folder.
std::vector<Skill> scanDirectory(const std::filesystem::path& folder, SkillScope scope,
                                 const std::optional<std::string>& projectRoot);

// Built-in (when given), then personal, then ".claude/skills" of each distinct root in order.
std::vector<Skill> scan(const std::optional<std::filesystem::path>& builtinDirectory,
                        const std::filesystem::path& userDirectory, const std::vector<std::string>& projectRoots);

} // namespace kelvra::SkillImporter
