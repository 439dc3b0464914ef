#include "Skills/SkillStore.h"

#include "Completion/FuzzyMatch.h"
#include "Completion/UnicodeText.h"
#include "SlashCommands/BackgroundScan.h"
#include "SlashCommands/SlashCommand.h"
#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/TextTrim.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

int rank(SkillScope scope) {
    return static_cast<int>(scope); // builtin 0, user 1, project 2
}

bool libraryOrder(const Skill& a, const Skill& b) {
    return std::make_tuple(rank(a.scope), std::string_view(a.projectRoot ? *a.projectRoot : std::string()),
                           std::string_view(a.name)) <
           std::make_tuple(rank(b.scope), std::string_view(b.projectRoot ? *b.projectRoot : std::string()),
                           std::string_view(b.name));
}

std::vector<std::size_t> availableSkillIndices(const std::vector<Skill>& skills,
                                               const std::optional<std::string>& projectRoot) {
    std::vector<std::size_t> result;
    std::set<std::string> names;
    const auto take = [&](SkillScope scope, bool onlyOwnRoot) {
        std::vector<std::size_t> group;
        for (std::size_t i = 0; i < skills.size(); ++i) {
            if (skills[i].scope != scope || (onlyOwnRoot && skills[i].projectRoot != projectRoot) ||
                names.contains(UnicodeText::canonical(skills[i].name)))
                continue;
            group.push_back(i);
        }
        for (std::size_t i : group)
            names.insert(UnicodeText::canonical(skills[i].name));
        result.insert(result.end(), group.begin(), group.end());
    };
    take(SkillScope::project, true);
    take(SkillScope::user, false);
    take(SkillScope::builtin, false);
    return result;
}

// "@" and the path relative to the working directory when it lies inside it, else absolute.
std::string mentionOf(const std::string& workingDirectory, const std::string& path) {
    const std::string relative = Skill::relativePath(workingDirectory, path);
    return "@" + (relative.starts_with("..") || relative.starts_with("/") ? path : relative);
}

} // namespace

SkillStore::SkillStore(fs::path manifestPath, std::optional<fs::path> builtinDirectory, QObject* parent)
    : QObject(parent), m_manifestPath(std::move(manifestPath)), m_builtinDirectory(std::move(builtinDirectory)),
      m_manifest(SkillInstallManifest::load(m_manifestPath)) {}

fs::path SkillStore::personalFolder() {
    return SkillImporter::claudeUserSkillsDirectory(ProcessEnvironment::current().variables(),
                                                    DataPaths::homeDirectory());
}

void SkillStore::refresh(std::vector<std::string> projectRoots) {
    if (m_refreshes.begin(projectRoots))
        start(std::move(projectRoots));
}

void SkillStore::start(std::vector<std::string> projectRoots) {
    BackgroundScan::start(
        this,
        [roots = std::move(projectRoots), builtin = m_builtinDirectory, personal = personalFolder()] {
            return SkillImporter::scan(builtin, personal, roots);
        },
        [this](std::vector<Skill> scanned) { finishRefresh(std::move(scanned)); });
}

void SkillStore::finishRefresh(std::vector<Skill> scanned) {
    std::stable_sort(scanned.begin(), scanned.end(), libraryOrder);
    if (scanned != m_skills) {
        m_skills = std::move(scanned);
        emit skillsChanged();
    }
    m_repoRoots.clear();
    m_lastRefreshSummary = summary(m_skills);
    emit lastRefreshSummaryChanged();
    if (auto queued = m_refreshes.finish(); queued && m_refreshes.begin(*queued))
        start(std::move(*queued));
}

std::vector<Skill> SkillStore::suggestions(std::string_view query, const std::string& workingDirectory,
                                           std::size_t limit) {
    const std::vector<std::size_t> pool = availableSkillIndices(m_skills, m_repoRoots.rootOf(workingDirectory));
    // The empty query scores 0 everywhere, so it keeps the first `limit` in pool order.
    std::vector<std::string_view> names;
    names.reserve(pool.size());
    for (std::size_t index : pool)
        names.push_back(m_skills[index].name);
    std::vector<Skill> result;
    for (std::size_t position : FuzzyMatch::ranked(query, names, limit))
        result.push_back(m_skills[pool[position]]);
    return result;
}

std::vector<Skill> SkillStore::available(const std::vector<Skill>& skills, const std::optional<std::string>& projectRoot) {
    std::vector<Skill> result;
    for (std::size_t index : availableSkillIndices(skills, projectRoot))
        result.push_back(skills[index]);
    return result;
}

std::optional<SkillStore::AttachResult> SkillStore::attach(const Skill& skill, const std::string& workingDirectory) {
    const std::string root = m_repoRoots.rootOf(workingDirectory).value_or(workingDirectory);
    if (skill.scope == SkillScope::user || (skill.scope == SkillScope::project && skill.projectRoot == root))
        return AttachResult{mentionOf(workingDirectory, skill.sourcePath), std::nullopt, skill.sourcePath};
    const auto installed = installRecordingManifest(skill, fs::path(root) / ".claude/skills", fs::path(root));
    if (installed.outcome.kind == SkillInstaller::Outcome::Kind::failed)
        return std::nullopt;
    return AttachResult{mentionOf(workingDirectory, installed.path), installed.outcome, installed.path};
}

SkillInstaller::Outcome SkillStore::installToPersonalLibrary(const Skill& skill) {
    return installRecordingManifest(skill, personalFolder(), std::nullopt).outcome;
}

SkillInstaller::Result SkillStore::installRecordingManifest(const Skill& skill, const fs::path& folder,
                                                            const std::optional<fs::path>& repository) {
    const SkillInstallManifest before = m_manifest;
    SkillInstaller::Result result = SkillInstaller::install(skill, folder, m_manifest, repository);
    if (m_manifest != before) {
        try {
            m_manifest.save(m_manifestPath);
        } catch (const std::exception&) {
            // The next install compares against the manifest in memory.
        }
    }
    return result;
}

std::variant<std::string, SkillStore::CreateSkillError> SkillStore::createPersonalSkill(const std::string& name,
                                                                                       const std::string& markdown) {
    return createSkillFile(name, markdown, personalFolder());
}

std::variant<std::string, SkillStore::CreateSkillError>
SkillStore::createSkillFile(const std::string& name, const std::string& markdown, const fs::path& folder) {
    using Kind = CreateSkillError::Kind;
    if (!Skill::isValidName(name))
        return CreateSkillError{Kind::invalidName, name};
    if (TextTrim::whitespaceAndNewlines(SlashCommand::splitFrontmatter(markdown).body).empty())
        return CreateSkillError{Kind::emptyBody, {}};
    const fs::path target = folder / name / "SKILL.md";
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error)))
        return CreateSkillError{Kind::alreadyExists, name};
    std::string text = markdown;
    if (!text.ends_with('\n'))
        text += '\n';
    try {
        fs::create_directories(target.parent_path(), error);
        if (error)
            throw FileError("create folder", target.parent_path(), error.value());
        DataPaths::writeKeepingMode(text, target);
    } catch (const std::exception& failure) {
        return CreateSkillError{Kind::writeFailed, failure.what()};
    }
    const fs::path resolved = fs::canonical(target, error);
    return error ? target.string() : resolved.string();
}

std::string SkillStore::summary(const std::vector<Skill>& skills) {
    std::size_t counts[3] = {0, 0, 0};
    for (const Skill& skill : skills)
        ++counts[rank(skill.scope)];
    std::string text = std::to_string(counts[0]) + " built-in";
    if (counts[1] > 0)
        text += " \xC2\xB7 " + std::to_string(counts[1]) + " personal";
    if (counts[2] > 0)
        text += " \xC2\xB7 " + std::to_string(counts[2]) + " project";
    return text;
}

} // namespace kelvra

#include "moc_SkillStore.cpp"
