#include "SlashCommands/SlashCommandImporter.h"

#include "SlashCommands/Unprivileged.h"
#include "Workspaces/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

using Seen = std::tuple<std::string, std::optional<std::string>, std::string, std::optional<std::string>>;

std::vector<Seen> seen(const std::vector<SlashCommand>& commands) {
    std::vector<Seen> result;
    for (const SlashCommand& command : commands)
        result.emplace_back(command.name, command.commandNamespace, command.description, command.argumentHint);
    return result;
}

TEST(SlashCommandImport, ReadsOnlyWhatTheRulesAllow) {
    test::TempDir tree;
    test::TempDir elsewhere;
    const std::string longLine(200, 'x');
    tree.write("a/deploy.md", "Deploy from a");
    tree.write("b/deploy.md", "Deploy from b");
    tree.write("git/review/pr.md", "Review the PR");
    tree.write("git:pr.md", "Colon named");
    tree.write("X.MD", "Upper extension");
    tree.write("x.MD.bak", "not a command");
    tree.write("notes.txt", "not a command");
    tree.write(".hidden/x.md", "hidden folder");
    tree.write(".dot.md", "hidden file");
    tree.write("my command.md", "white space in the name");
    tree.write("db:migrate.md", "Migrate");
    tree.write("only-front.md", "---\ndescription: nothing below\n---\n \n");
    tree.write("z/only-front.md", "Taken after all");
    tree.write("long.md", "\n\n" + longLine + "\nsecond line");
    tree.write("hint.md", "---\ndescription: Fix a file\nargument-hint: [file]\n---\nFix $1");
    tree.write("big.md", std::string(1024 * 1024 + 1, 'x'));
    tree.write("binary.md", "\xFF\xFE not UTF-8");
    fs::create_symlink(elsewhere.write("linked.md", "linked file"), tree.path() / "linked.md");
    elsewhere.write("folder/inside.md", "inside a linked folder");
    fs::create_directory_symlink(elsewhere.path() / "folder", tree.path() / "linkedfolder");

    const auto commands = SlashCommandImporter::scanDirectory(tree.path(), SlashCommandScope::user, std::nullopt);

    const std::vector<Seen> expected{
        {"X", std::nullopt, "Upper extension", std::nullopt},
        {"deploy", "a", "Deploy from a", std::nullopt},
        {"db:migrate", std::nullopt, "Migrate", std::nullopt},
        {"pr", "git/review", "Review the PR", std::nullopt},
        {"git:pr", std::nullopt, "Colon named", std::nullopt},
        {"hint", std::nullopt, "Fix a file", "[file]"},
        {"long", std::nullopt, std::string(120, 'x'), std::nullopt},
        {"only-front", "z", "Taken after all", std::nullopt},
    };
    EXPECT_EQ(seen(commands), expected);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[1].sourcePath, fs::canonical(tree.path() / "a/deploy.md").string());
    EXPECT_EQ(commands[5].body, "Fix $1");
    EXPECT_EQ(commands[6].body, longLine + "\nsecond line");
}

TEST(SlashCommandImport, AFolderOfSixHundredGivesFiveHundredTwelve) {
    test::TempDir tree;
    for (int i = 0; i < 600; ++i)
        tree.write("c" + std::to_string(i) + ".md", "Command " + std::to_string(i));
    EXPECT_EQ(SlashCommandImporter::scanDirectory(tree.path(), SlashCommandScope::user, std::nullopt).size(), 512u);
}

TEST(SlashCommandImport, UnreadableFileIsSkipped) {
    if (test::rerunUnprivileged())
        return;
    test::TempDir tree;
    fs::permissions(tree.write("locked.md", "Locked"), fs::perms::none);
    tree.write("open.md", "Open");
    const auto commands = SlashCommandImporter::scanDirectory(tree.path(), SlashCommandScope::user, std::nullopt);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, "open");
}

TEST(SlashCommandImport, MissingOrPlainFileFolderGivesNothing) {
    test::TempDir tree;
    EXPECT_TRUE(SlashCommandImporter::scanDirectory(tree.path() / "none", SlashCommandScope::user, std::nullopt).empty());
    EXPECT_TRUE(SlashCommandImporter::scanDirectory(tree.write("file", "x"), SlashCommandScope::user, std::nullopt).empty());
}

TEST(SlashCommandImport, UserFolderFirstThenEachRootOnceInOrder) {
    test::TempDir user;
    test::TempDir rootA;
    test::TempDir rootB;
    user.write("u.md", "User");
    rootA.write(".claude/commands/a.md", "A");
    rootB.write(".claude/commands/b.md", "B");
    const std::string a = rootA.path().string() + "/";
    const std::string b = rootB.path().string();
    const auto commands = SlashCommandImporter::scan(user.path(), {b, a, b});
    std::vector<std::string> names;
    for (const auto& command : commands)
        names.push_back(command.name + "@" + command.projectRoot.value_or("user"));
    std::vector<std::string> projects{"a@" + a, "b@" + b};
    if (b < a)
        std::swap(projects[0], projects[1]);
    EXPECT_EQ(names, (std::vector<std::string>{"u@user", projects[0], projects[1]}));
    EXPECT_EQ(commands[0].scope, SlashCommandScope::user);
    EXPECT_EQ(commands[1].scope, SlashCommandScope::project);
}

struct ConfigRow {
    std::string name;
    std::optional<std::string> variable;
    std::string folder; // a leading "HOME" stands for the home folder
};

class UserCommandsFolder : public testing::TestWithParam<ConfigRow> {};

TEST_P(UserCommandsFolder, FollowsClaudeConfigDir) {
    ProcessEnvironment::Variables environment{{"PATH", "/usr/bin"}};
    if (GetParam().variable)
        environment["CLAUDE_CONFIG_DIR"] = *GetParam().variable;
    std::string expected = GetParam().folder;
    if (expected.starts_with("HOME/"))
        expected = "/home/u" + expected.substr(4);
    EXPECT_EQ(SlashCommandImporter::claudeUserCommandsDirectory(environment, "/home/u").string(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UserCommandsFolder,
                         testing::Values(ConfigRow{"Set", "/tmp/cc", "/tmp/cc/commands"},
                                         ConfigRow{"Empty", "", "HOME/.claude/commands"},
                                         ConfigRow{"Unset", std::nullopt, "HOME/.claude/commands"},
                                         ConfigRow{"TildeNotExpanded", "~/cc", "~/cc/commands"}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
