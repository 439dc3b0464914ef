#pragma once

#include "Skills/Skill.h"
#include "Skills/SkillCreateError.h"
#include "Skills/SkillImporter.h"
#include "Skills/SkillInstaller.h"
#include "SlashCommands/RefreshQueue.h"
#include "SlashCommands/RepositoryRootCache.h"

#include <QObject>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvra {

// The skill library: built-in skills, the personal library and each open repository's skills,
// rescanned on a worker; the "#" mention suggestions; attaching a skill to a pane's repository,
// installing into and creating in the personal library. Owned by the application model for the
// life of the process; main thread only. Keeps and saves the install manifest.
class SkillStore final : public QObject {
    Q_OBJECT

public:
    using CreateSkillError = SkillCreateError;

    // What attach() gives the composer.
    struct AttachResult {
        std::string mention;                            // "@" and the SKILL.md path to read
        std::optional<SkillInstaller::Outcome> outcome; // none: already visible, nothing installed
        std::string path;                               // absolute path of that SKILL.md

        bool operator==(const AttachResult&) const = default;
    };

    // `builtinDirectory` is the shipped BuiltinSkills folder (none: no built-in skills).
    explicit SkillStore(std::filesystem::path manifestPath,
                        std::optional<std::filesystem::path> builtinDirectory = SkillImporter::builtinSkillsDirectory(),
                        QObject* parent = nullptr);

    // Built-in, then personal, then project skills; each by root, then by name.
    const std::vector<Skill>& skills() const { return m_skills; }
    // "12 built-in · 2 project"; none before the first scan finishes.
    const std::optional<std::string>& lastRefreshSummary() const { return m_lastRefreshSummary; }
    const SkillInstallManifest& manifest() const { return m_manifest; }
    bool isRefreshing() const { return m_refreshes.isRunning(); }

    // Rescans on a worker; a request made meanwhile waits and the latest wins.
    void refresh(std::vector<std::string> projectRoots);

    // The skills to offer for a "#" query in a working directory: the first `limit` available
    // there for the empty query, else the fuzzy matches of their names, best first.
    std::vector<Skill> suggestions(std::string_view query, const std::string& workingDirectory, std::size_t limit);

    // The skills an agent in that repository sees, one per name: the repository's own, then
    // personal, then built-in ones that none before shadows.
    static std::vector<Skill> available(const std::vector<Skill>& skills, const std::optional<std::string>& projectRoot);

    // Makes the skill readable by the agent of a working directory: personal skills and the
    // repository's own are mentioned where they are; others are installed into the repository's
    // .claude/skills (the working directory's own when it is in none). None when that fails.
    std::optional<AttachResult> attach(const Skill& skill, const std::string& workingDirectory);
    SkillInstaller::Outcome installToPersonalLibrary(const Skill& skill);
    // Writes a new skill into the personal library; the resolved path of its SKILL.md, or why not.
    // The user owns it: no manifest entry. Does not rescan.
    std::variant<std::string, CreateSkillError> createPersonalSkill(const std::string& name, const std::string& markdown);

    static std::variant<std::string, CreateSkillError> createSkillFile(const std::string& name,
                                                                       const std::string& markdown,
                                                                       const std::filesystem::path& folder);
    static std::string summary(const std::vector<Skill>& skills);

signals:
    // The skill list changed (a rescan that finds the same list says nothing).
    void skillsChanged();
    // A rescan finished and set its summary.
    void lastRefreshSummaryChanged();

private:
    void start(std::vector<std::string> projectRoots);
    void finishRefresh(std::vector<Skill> scanned);
    SkillInstaller::Result installRecordingManifest(const Skill& skill, const std::filesystem::path& folder,
                                                    const std::optional<std::filesystem::path>& repository);
    static std::filesystem::path personalFolder();

    std::vector<Skill> m_skills;
    std::optional<std::string> m_lastRefreshSummary;
    std::filesystem::path m_manifestPath;
    std::optional<std::filesystem::path> m_builtinDirectory;
    SkillInstallManifest m_manifest;
    RefreshQueue<std::vector<std::string>> m_refreshes;
    RepositoryRootCache m_repoRoots;
};

} // namespace kelvra
