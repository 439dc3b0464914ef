#pragma once

#include "Skills/Skill.h"
#include "SlashCommands/OwnershipManifest.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kelvra {

// skill_installs.json: the SKILL.md files this application installed, with their hashes.
using SkillInstallManifest = OwnershipManifest;

// Installs a skill's SKILL.md into a skills folder and never overwrites a copy the user changed:
// a file is replaced only while the manifest records the hash it still has. Runs on the caller's
// thread (the skill store's, the main thread).
namespace SkillInstaller {

struct Outcome {
    enum class Kind {
        installed,  // nothing was there; written
        updated,    // our unchanged copy was overwritten with new text
        upToDate,   // the file already holds the text
        keptEdited, // a file that is not our unchanged copy is there; left alone
        failed,     // the folder or the file could not be written; see message
    };
    Kind kind = Kind::installed;
    std::string message; // failed only

    bool operator==(const Outcome&) const = default;
};

struct Result {
    Outcome outcome;
    std::string path; // <folder>/<name>/SKILL.md, links not resolved
};

// With `repository`, the target must stay inside it once links are followed (failed otherwise)
// and its folders are made without following links. A skill whose name fails the rule fails.
Result install(const Skill& skill, const std::filesystem::path& folder, SkillInstallManifest& manifest,
               const std::optional<std::filesystem::path>& repository = std::nullopt);

} // namespace SkillInstaller
} // namespace kelvra
