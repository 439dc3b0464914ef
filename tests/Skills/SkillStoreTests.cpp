#include "Skills/SkillStore.h"

#include "MCP/MCPWorkspaceSync.h"
#include "SlashCommands/AgentCommandExporter.h"
#include "Workspaces/RowName.h"
#include "support/FileMode.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

using namespace kelvra;
namespace fs = std::filesystem;
using Kind = SkillInstaller::Outcome::Kind;

namespace {

std::string skillText(const std::string& body) {
    return "---\ndescription: " + body + "\n---\n" + body + "\n";
}

// A built-in folder, a personal library and a repository, each with a "deploy" skill and one of
// their own; a folder in no repository.
class SkillLibrary : public testing::Test {
protected:
    void SetUp() override {
        m_builtin.write("deploy/SKILL.md", skillText("Built-in deploy"));
        m_builtin.write("lint/SKILL.md", skillText("Built-in lint"));
        m_home.write(".claude/skills/deploy/SKILL.md", skillText("Personal deploy"));
        m_home.write(".claude/skills/notes/SKILL.md", skillText("Personal notes"));
        m_repo.commitFile("src/main.cpp", "int main() {}\n", "first");
        m_repo.write(".claude/skills/deploy/SKILL.md", skillText("Project deploy"));
        m_repo.write(".claude/skills/review/SKILL.md", skillText("Project review"));
        m_root = *MCPWorkspaceSync::repositoryRoot(m_repo.pathString());
    }

    void refreshAndWait(std::vector<std::string> roots) {
        m_store.refresh(std::move(roots));
        ASSERT_TRUE(test::waitUntil([&] { return !m_store.isRefreshing(); }));
    }

    const Skill& find(const std::string& name, SkillScope scope) const {
        for (const Skill& skill : m_store.skills())
            if (skill.name == name && skill.scope == scope)
                return skill;
        throw std::runtime_error("no skill " + name);
    }

    static std::vector<std::string> labels(const std::vector<Skill>& skills) {
        std::vector<std::string> result;
        for (const Skill& skill : skills)
            result.push_back(skill.name + "@" + std::string(rawValue(skill.scope)));
        return result;
    }

    test::TempDir m_home;
    test::ScopedEnv m_homeVariable{"HOME", m_home.path().c_str()};
    test::ScopedEnv m_claudeConfig{"CLAUDE_CONFIG_DIR", nullptr};
    test::TempDir m_builtin;
    test::GitRepoFixture m_repo;
    test::TempDir m_outside;
    test::TempDir m_data;
    fs::path m_manifestPath = m_data.path() / "skill_installs.json";
    SkillStore m_store{m_manifestPath, m_builtin.path()};
    std::string m_root;
};

TEST_F(SkillLibrary, ScanListsTheLibraryInOrder) {
    int changes = 0;
    QObject::connect(&m_store, &SkillStore::skillsChanged, [&] { ++changes; });
    refreshAndWait({m_root});
    EXPECT_EQ(labels(m_store.skills()), (std::vector<std::string>{"deploy@builtin", "lint@builtin", "deploy@user",
                                                                  "notes@user", "deploy@project", "review@project"}));
    EXPECT_EQ(m_store.lastRefreshSummary(), "2 built-in \xC2\xB7 2 personal \xC2\xB7 2 project");
    EXPECT_EQ(find("review", SkillScope::project).projectRoot, m_root);
    refreshAndWait({m_root});
    EXPECT_EQ(changes, 1);
}

TEST_F(SkillLibrary, FolderReadingLimits) {
    test::TempDir folder;
    for (int i = 0; i < 600; ++i)
        folder.write("s" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + "/SKILL.md", "Body");
    folder.write(".old/SKILL.md", "Hidden");
    folder.write("a-big/SKILL.md", std::string(2 * 1024 * 1024, 'x'));
    folder.write("a-binary/SKILL.md", "\xFF\xFE");
    folder.write("a-empty/SKILL.md", "---\ndescription: none\n---\n");
    folder.write("a-file", "not a folder");
    fs::create_directory_symlink(m_builtin.path() / "lint", folder.path() / "a-link");

    const auto skills = SkillImporter::scanDirectory(folder.path(), SkillScope::user, std::nullopt);

    ASSERT_EQ(skills.size(), 512u);
    EXPECT_EQ(skills.front().name, "s000");
    EXPECT_EQ(skills.back().name, "s511");
    // A skills folder that is itself a link is followed.
    fs::create_directory_symlink(folder.path(), m_outside.path() / "linked-skills");
    EXPECT_EQ(SkillImporter::scanDirectory(m_outside.path() / "linked-skills", SkillScope::user, std::nullopt).size(),
              512u);
}

TEST_F(SkillLibrary, SuggestionsFollowShadowing) {
    refreshAndWait({m_root});
    const std::string sub = m_root + "/src";
    const std::string outside = m_outside.path().string();
    EXPECT_EQ(labels(m_store.suggestions("", sub, 6)),
              (std::vector<std::string>{"deploy@project", "review@project", "notes@user", "lint@builtin"}));
    EXPECT_EQ(labels(m_store.suggestions("", outside, 6)),
              (std::vector<std::string>{"deploy@user", "notes@user", "lint@builtin"}));
    EXPECT_EQ(labels(m_store.suggestions("dep", outside, 6)), std::vector<std::string>{"deploy@user"});
    EXPECT_EQ(labels(m_store.suggestions("", sub, 2)), (std::vector<std::string>{"deploy@project", "review@project"}));

    fs::remove_all(m_home.path() / ".claude/skills/deploy");
    refreshAndWait({m_root});
    EXPECT_EQ(labels(m_store.suggestions("dep", outside, 6)), std::vector<std::string>{"deploy@builtin"});
}

TEST_F(SkillLibrary, AttachMentionsOrInstalls) {
    refreshAndWait({m_root});
    const Skill& builtin = find("lint", SkillScope::builtin);
    const std::string installed = m_root + "/.claude/skills/lint/SKILL.md";

    // From the repository root: installed, mentioned relative to it.
    const auto atRoot = m_store.attach(builtin, m_root);
    ASSERT_TRUE(atRoot);
    EXPECT_EQ(atRoot->mention, "@.claude/skills/lint/SKILL.md");
    EXPECT_EQ(atRoot->outcome, (SkillInstaller::Outcome{Kind::installed, {}}));
    EXPECT_EQ(atRoot->path, installed);
    EXPECT_EQ(test::readFile(installed), builtin.markdown);
    EXPECT_TRUE(SkillInstallManifest::load(m_manifestPath).files.contains(installed));
    EXPECT_EQ(test::modeOf(m_manifestPath), mode_t(0600));

    // From a sub-folder: the same copy, up to date, mentioned by its absolute path.
    const auto fromSub = m_store.attach(builtin, m_root + "/src");
    ASSERT_TRUE(fromSub);
    EXPECT_EQ(fromSub->mention, "@" + installed);
    EXPECT_EQ(fromSub->outcome, (SkillInstaller::Outcome{Kind::upToDate, {}}));

    // The repository's own skill and a personal one are already visible: nothing installed.
    const Skill& project = find("review", SkillScope::project);
    const auto own = m_store.attach(project, m_root);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->mention, "@.claude/skills/review/SKILL.md");
    EXPECT_FALSE(own->outcome);
    const Skill& personal = find("notes", SkillScope::user);
    const auto mine = m_store.attach(personal, m_root);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->mention, "@" + personal.sourcePath);
    EXPECT_FALSE(mine->outcome);
    EXPECT_FALSE(fs::exists(m_root + "/.claude/skills/notes"));

    // Outside any repository the working directory takes the skill.
    const std::string outside = m_outside.path().string();
    const auto there = m_store.attach(project, outside);
    ASSERT_TRUE(there);
    EXPECT_EQ(there->mention, "@.claude/skills/review/SKILL.md");
    EXPECT_EQ(there->outcome, (SkillInstaller::Outcome{Kind::installed, {}}));
    EXPECT_TRUE(fs::exists(m_outside.path() / ".claude/skills/review/SKILL.md"));
}

TEST_F(SkillLibrary, AttachIntoALinkLeadingOutsideGivesNothing) {
    test::TempDir elsewhere;
    fs::remove_all(m_repo.path() / ".claude");
    fs::create_directory_symlink(elsewhere.path(), m_repo.path() / ".claude");
    refreshAndWait({m_root});
    EXPECT_FALSE(m_store.attach(find("lint", SkillScope::builtin), m_root));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_FALSE(fs::exists(m_manifestPath));
}

TEST_F(SkillLibrary, InstallToPersonalLibraryFollowsClaudeConfigDir) {
    refreshAndWait({m_root});
    test::ScopedEnv config("CLAUDE_CONFIG_DIR", (m_outside.path() / "cc").c_str());
    const Skill& project = find("review", SkillScope::project);
    EXPECT_EQ(m_store.installToPersonalLibrary(project), (SkillInstaller::Outcome{Kind::installed, {}}));
    EXPECT_EQ(test::readFile(m_outside.path() / "cc/skills/review/SKILL.md"), project.markdown);
    EXPECT_EQ(m_store.installToPersonalLibrary(project), (SkillInstaller::Outcome{Kind::upToDate, {}}));
}

TEST_F(SkillLibrary, CreatePersonalSkillRefusesWithItsFourTexts) {
    const auto created = m_store.createPersonalSkill("deploy-2", "---\nname: deploy-2\n---\nDo it");
    ASSERT_TRUE(std::holds_alternative<std::string>(created));
    const fs::path file = m_home.path() / ".claude/skills/deploy-2/SKILL.md";
    EXPECT_EQ(std::get<std::string>(created), fs::canonical(file).string());
    EXPECT_EQ(test::readFile(file), "---\nname: deploy-2\n---\nDo it\n");
    EXPECT_TRUE(m_store.manifest().files.empty());

    fs::create_directories(m_home.path() / "blocked/.claude");
    m_home.write("blocked/.claude/skills", "a file where the folder goes");
    test::ScopedEnv config("CLAUDE_CONFIG_DIR", (m_home.path() / "blocked/.claude").c_str());
    struct Row {
        std::string name;
        std::string skillName;
        std::string markdown;
        std::string text;
    };
    const Row rows[] = {
        {"InvalidName", "Deploy", "Body",
         "\xE2\x80\x9C" "Deploy\xE2\x80\x9D is not a valid skill name \xE2\x80\x94 use lowercase letters, digits, "
         "and hyphens (max 64 characters)"},
        {"EmptyBody", "x", "---\ndescription: nothing\n---\n  \n", "The skill needs instructions before it can be created"},
        {"WriteFailed", "x", "Body", "Couldn't write the skill: Could not create folder "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto refused = m_store.createPersonalSkill(row.skillName, row.markdown);
        ASSERT_TRUE(std::holds_alternative<SkillStore::CreateSkillError>(refused));
        EXPECT_TRUE(std::get<SkillStore::CreateSkillError>(refused).description().starts_with(row.text))
            << std::get<SkillStore::CreateSkillError>(refused).description();
    }
    const auto twice = SkillStore::createSkillFile("deploy-2", "Again", m_home.path() / ".claude/skills");
    ASSERT_TRUE(std::holds_alternative<SkillStore::CreateSkillError>(twice));
    EXPECT_EQ(std::get<SkillStore::CreateSkillError>(twice).description(),
              "A skill named \xE2\x80\x9C" "deploy-2\xE2\x80\x9D already exists in your personal library");
}

TEST_F(SkillLibrary, RequestsDuringAScanCollapseIntoOneWithTheLastRoots) {
    int finished = 0;
    QObject::connect(&m_store, &SkillStore::lastRefreshSummaryChanged, [&] { ++finished; });
    m_store.refresh({});
    m_store.refresh({m_root});
    m_store.refresh({});
    m_store.refresh({m_root});
    ASSERT_TRUE(test::waitUntil([&] { return !m_store.isRefreshing(); }));
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(m_store.lastRefreshSummary(), "2 built-in \xC2\xB7 2 personal \xC2\xB7 2 project");
}

struct SummaryRow {
    std::string name;
    std::vector<SkillScope> scopes;
    std::string text;
};

class LibrarySummary : public testing::TestWithParam<SummaryRow> {};

TEST_P(LibrarySummary, CountsEachScope) {
    std::vector<Skill> skills;
    for (SkillScope scope : GetParam().scopes) {
        Skill skill;
        skill.scope = scope;
        skills.push_back(skill);
    }
    EXPECT_EQ(SkillStore::summary(skills), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibrarySummary,
    testing::Values(SummaryRow{"Empty", {}, "0 built-in"},
                    SummaryRow{"BuiltInAndProject",
                               {SkillScope::builtin, SkillScope::project, SkillScope::builtin, SkillScope::project},
                               "2 built-in \xC2\xB7 2 project"},
                    SummaryRow{"PersonalOnly", {SkillScope::user}, "0 built-in \xC2\xB7 1 personal"},
                    SummaryRow{"All", {SkillScope::project, SkillScope::user, SkillScope::builtin},
                               "1 built-in \xC2\xB7 1 personal \xC2\xB7 1 project"}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
