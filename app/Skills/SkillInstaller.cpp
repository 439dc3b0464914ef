#include "Skills/SkillInstaller.h"

#include "Skills/SkillCreateError.h"
#include "SlashCommands/AgentCommandExporter.h"
#include "SlashCommands/ContainedFolder.h"
#include "SlashCommands/OwnedFile.h"
#include "core/DataPaths.h"
#include "core/FileError.h"

namespace kelvra::SkillInstaller {

namespace fs = std::filesystem;

namespace {

using Kind = Outcome::Kind;

Result failed(std::string message, std::string path) {
    return {{Kind::failed, std::move(message)}, std::move(path)};
}

} // namespace

Result install(const Skill& skill, const fs::path& folder, SkillInstallManifest& manifest,
               const std::optional<fs::path>& repository) {
    const fs::path target = folder / skill.name;
    const std::string path = (target / "SKILL.md").string();
    if (!Skill::isValidName(skill.name))
        return failed(SkillCreateError{SkillCreateError::Kind::invalidName, skill.name}.description(), path);
    if (repository && !ContainedFolder::leadsInside(*repository, target))
        return failed(ContainedFolder::OutsideRoot(target).what(), path);

    std::string text = skill.markdown;
    if (!text.ends_with('\n'))
        text += '\n';
    const std::string hash = AgentCommandExporter::contentHash(text);

    const OwnedFile::Current current = OwnedFile::read(path);
    const auto recorded = manifest.files.find(path);
    if (current.state == OwnedFile::State::unusable)
        return {{Kind::keptEdited, {}}, path};
    if (current.state == OwnedFile::State::text) {
        if (current.text == text)
            return {{Kind::upToDate, {}}, path};
        if (recorded == manifest.files.end())
            return {{Kind::keptEdited, {}}, path};
        if (AgentCommandExporter::contentHash(current.text) != recorded->second) {
            manifest.files.erase(recorded);
            return {{Kind::keptEdited, {}}, path};
        }
    }

    try {
        if (repository) {
            ContainedFolder::create(*repository, target);
        } else {
            std::error_code error;
            fs::create_directories(target, error);
            if (error)
                throw FileError("create folder", target, error.value());
        }
        DataPaths::writeKeepingMode(text, path);
    } catch (const std::exception& error) {
        return failed(error.what(), path);
    }
    const bool update = recorded != manifest.files.end() && current.state == OwnedFile::State::text;
    manifest.files[path] = hash;
    return {{update ? Kind::updated : Kind::installed, {}}, path};
}

} // namespace kelvra::SkillInstaller
