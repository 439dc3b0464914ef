#include "Skills/SkillInstaller.h"

#include "SlashCommands/AgentCommandExporter.h"
#include "SlashCommands/Unprivileged.h"
#include "Workspaces/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kelvra;
namespace fs = std::filesystem;
using Kind = SkillInstaller::Outcome::Kind;

namespace {

Skill skill(std::string name, std::string markdown) {
    Skill result;
    result.name = std::move(name);
    result.markdown = std::move(markdown);
    result.body = "Body";
    return result;
}

class Installer : public testing::Test {
protected:
    SkillInstaller::Result install(const Skill& what, std::optional<fs::path> repository = std::nullopt) {
        return SkillInstaller::install(what, m_folder, m_manifest, repository);
    }

    test::TempDir m_dir;
    fs::path m_folder = m_dir.path() / "skills";
    fs::path m_file = m_folder / "deploy/SKILL.md";
    SkillInstallManifest m_manifest;
};

TEST_F(Installer, OwnsOnlyItsUnchangedCopy) {
    const Skill first = skill("deploy", "---\ndescription: Ship\n---\nShip it"); // no final line feed
    const std::string path = m_file.string();

    EXPECT_EQ(install(first).outcome.kind, Kind::installed);
    EXPECT_EQ(test::readFile(m_file), first.markdown + "\n");
    EXPECT_EQ(m_manifest.files.at(path), AgentCommandExporter::contentHash(first.markdown + "\n"));

    EXPECT_EQ(install(first).outcome.kind, Kind::upToDate);

    // A newer text replaces the unchanged copy.
    const Skill second = skill("deploy", "Ship it faster\n");
    EXPECT_EQ(install(second).outcome.kind, Kind::updated);
    EXPECT_EQ(test::readFile(m_file), "Ship it faster\n");
    EXPECT_EQ(m_manifest.files.at(path), AgentCommandExporter::contentHash("Ship it faster\n"));

    // The user edits it: kept, and no longer ours.
    m_dir.write("skills/deploy/SKILL.md", "Ship it my way\n");
    const auto kept = install(first);
    EXPECT_EQ(kept.outcome.kind, Kind::keptEdited);
    EXPECT_EQ(kept.path, path);
    EXPECT_FALSE(m_manifest.files.contains(path));
    EXPECT_EQ(install(second).outcome.kind, Kind::keptEdited);
    EXPECT_EQ(test::readFile(m_file), "Ship it my way\n");

    // Once the file is gone it is installed afresh, never "updated".
    fs::remove(m_file);
    m_manifest.files[path] = "0000000000000000";
    EXPECT_EQ(install(second).outcome.kind, Kind::installed);
    EXPECT_EQ(test::readFile(m_file), "Ship it faster\n");
}

struct ForeignRow {
    std::string name;
    std::string bytes;
};

class ForeignSkillFile : public Installer, public testing::WithParamInterface<ForeignRow> {};

TEST_P(ForeignSkillFile, IsKeptUntouched) {
    m_dir.write("skills/deploy/SKILL.md", GetParam().bytes);
    EXPECT_EQ(install(skill("deploy", "Ship it\n")).outcome.kind, Kind::keptEdited);
    EXPECT_EQ(test::readFile(m_file), GetParam().bytes);
    EXPECT_TRUE(m_manifest.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignSkillFile,
                         testing::Values(ForeignRow{"HandWritten", "My own deploy notes\n"},
                                         ForeignRow{"SameTextWithoutLineFeed", "Ship it"},
                                         ForeignRow{"NotUtf8", "\xFF\xFE\x00"}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(Installer, UnreadableFileIsKept) {
    if (test::rerunUnprivileged())
        return;
    fs::permissions(m_dir.write("skills/deploy/SKILL.md", "locked"), fs::perms::none);
    EXPECT_EQ(install(skill("deploy", "Ship it\n")).outcome.kind, Kind::keptEdited);
    EXPECT_TRUE(m_manifest.files.empty());
}

TEST_F(Installer, PlainFileInTheWayFailsAndLeavesTheManifest) {
    // A file named .claude where the folder should go.
    const fs::path repository = m_dir.path() / "repo";
    m_dir.write("repo/.claude", "not a folder");
    m_manifest.files["/elsewhere/SKILL.md"] = "0123456789abcdef";
    const SkillInstallManifest before = m_manifest;

    for (const auto& confined : {std::optional<fs::path>(), std::optional<fs::path>(repository)}) {
        const auto result = SkillInstaller::install(skill("deploy", "Ship\n"), repository / ".claude/skills",
                                                    m_manifest, confined);
        EXPECT_EQ(result.outcome.kind, Kind::failed);
        EXPECT_NE(result.outcome.message.find("Not a directory"), std::string::npos) << result.outcome.message;
        EXPECT_EQ(result.path, (repository / ".claude/skills/deploy/SKILL.md").string());
        EXPECT_EQ(m_manifest, before);
    }
}

TEST_F(Installer, RepositoryLinkLeadingOutsideFails) {
    test::TempDir outside;
    const fs::path repository = m_dir.path() / "repo";
    fs::create_directories(repository);
    fs::create_directory_symlink(outside.path(), repository / ".claude");

    const auto result =
        SkillInstaller::install(skill("deploy", "Ship\n"), repository / ".claude/skills", m_manifest, repository);

    EXPECT_EQ(result.outcome.kind, Kind::failed);
    EXPECT_NE(result.outcome.message.find("leads outside the repository"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_TRUE(m_manifest.files.empty());
}

TEST_F(Installer, NameThatFailsTheRuleFails) {
    const auto result = install(skill("../escape", "x\n"));
    EXPECT_EQ(result.outcome.kind, Kind::failed);
    EXPECT_NE(result.outcome.message.find("is not a valid skill name"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir.path() / "escape"));
    EXPECT_FALSE(fs::exists(m_folder));
}

} // namespace
