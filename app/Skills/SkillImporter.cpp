#include "Skills/SkillImporter.h"

#include "DesignSystem/KelvraResources.h"
#include "SlashCommands/SlashCommandImporter.h"
#include "core/DataPaths.h"
#include "core/Utf8.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace kelvra::SkillImporter {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxSkillsPerFolder = 512;
constexpr std::uint64_t kMaxSkillBytes = 1024 * 1024;

} // namespace

std::optional<fs::path> builtinSkillsDirectory() {
    const auto& bundle = KelvraResources::bundle();
    if (!bundle)
        return std::nullopt;
    return fs::path(bundle->toStdString()) / "BuiltinSkills";
}

fs::path claudeUserSkillsDirectory(const ProcessEnvironment::Variables& environment, const fs::path& home) {
    return SlashCommandImporter::claudeConfigDirectory(environment, home) / "skills";
}

std::vector<Skill> scanDirectory(const fs::path& folder, SkillScope scope, const std::optional<std::string>& projectRoot) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error))
        return {};
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator(); it.increment(error))
        if (!it->path().filename().string().starts_with('.'))
            entries.push_back(it->path());
    if (error)
        return {};
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

    std::vector<Skill> skills;
    for (const fs::path& entry : entries) {
        if (skills.size() == kMaxSkillsPerFolder)
            break;
        std::error_code kind;
        if (!fs::is_directory(fs::symlink_status(entry, kind)) || kind)
            continue;
        const fs::path file = entry / "SKILL.md";
        const auto bytes = DataPaths::readBounded(file, kMaxSkillBytes);
        if (!bytes || !isValidUtf8(*bytes))
            continue;
        std::error_code resolving;
        fs::path source = fs::canonical(file, resolving);
        if (resolving)
            source = file;
        if (auto skill = Skill::parse(*bytes, entry.filename().string(), scope, projectRoot, source.string()))
            skills.push_back(std::move(*skill));
    }
    return skills;
}

std::vector<Skill> scan(const std::optional<fs::path>& builtinDirectory, const fs::path& userDirectory,
                        const std::vector<std::string>& projectRoots) {
    std::vector<Skill> skills;
    const auto add = [&](std::vector<Skill> more) { std::move(more.begin(), more.end(), std::back_inserter(skills)); };
    if (builtinDirectory)
        add(scanDirectory(*builtinDirectory, SkillScope::builtin, std::nullopt));
    add(scanDirectory(userDirectory, SkillScope::user, std::nullopt));
    for (const std::string& root : std::set<std::string>(projectRoots.begin(), projectRoots.end()))
        add(scanDirectory(fs::path(root) / ".claude/skills", SkillScope::project, root));
    return skills;
}

} // namespace kelvra::SkillImporter
