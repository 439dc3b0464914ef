// The popup menus' rows, headers and badges, and how the composer picks and clamps them.
#include "ComposerFixture.h"

#include "Blocks/ComposerMenu.h"

namespace kelvra {
namespace {

SlashCommand command(std::string name, SlashCommandScope scope, std::optional<std::string> space = std::nullopt,
                     std::optional<std::string> hint = std::nullopt) {
    SlashCommand result;
    result.name = std::move(name);
    result.scope = scope;
    result.commandNamespace = std::move(space);
    result.argumentHint = std::move(hint);
    result.description = "does " + result.name;
    result.sourcePath = "/commands/" + result.name + ".md";
    return result;
}

Skill skill(std::string name, SkillScope scope) {
    Skill result;
    result.name = std::move(name);
    result.scope = scope;
    result.description = "about " + result.name;
    result.sourcePath = "/skills/" + result.name + "/SKILL.md";
    return result;
}

TEST(ComposerMenu, BadgesNameScopeNamespaceAndKind) {
    EXPECT_EQ(ComposerMenu::badge(command("a", SlashCommandScope::user)), "user");
    EXPECT_EQ(ComposerMenu::badge(command("a", SlashCommandScope::project)), "project");
    EXPECT_EQ(ComposerMenu::badge(command("a", SlashCommandScope::project, "git")), "project · git");
    EXPECT_EQ(ComposerMenu::badge(command("a", SlashCommandScope::user, "ops/deploy")), "user · ops/deploy");
    EXPECT_EQ(ComposerMenu::badge(skill("a", SkillScope::builtin)), "built-in");
    EXPECT_EQ(ComposerMenu::badge(skill("a", SkillScope::user)), "personal");
    EXPECT_EQ(ComposerMenu::badge(skill("a", SkillScope::project)), "project");
    using Kind = CompletionItem::Kind;
    const std::vector<std::tuple<Kind, std::string, std::string>> kinds{{Kind::command, "bin", "terminal"},
                                                                        {Kind::builtin, "builtin", "terminal"},
                                                                        {Kind::directory, "dir", "folder"},
                                                                        {Kind::file, "file", "doc.text"}};
    for (const auto& [kind, badge, icon] : kinds) {
        const auto menu = ComposerMenu::completions({{"x", "x", kind, std::nullopt}}, 0, "t", "h");
        EXPECT_EQ(menu.rows.at(0).badge, badge);
        EXPECT_EQ(menu.rows.at(0).icon, icon);
    }
}

TEST(ComposerMenu, HeadersNameTheAgentOrClaudeCode) {
    const auto slash = ComposerMenu::slashCommands({command("review", SlashCommandScope::user, std::nullopt, "[path]")}, 0);
    EXPECT_EQ(slash.title, "slash commands · Claude Code");
    EXPECT_EQ(slash.hint, "↑↓ select · ⇥ complete · ↵ run");
    EXPECT_EQ(slash.rows.at(0).name, "/review");
    EXPECT_EQ(slash.rows.at(0).argumentHint, "[path]");
    EXPECT_EQ(slash.rows.at(0).secondary, "does review");
    EXPECT_FALSE(slash.rows.at(0).icon);

    const auto skills = ComposerMenu::skills({skill("lint", SkillScope::builtin)}, 0);
    EXPECT_EQ(skills.title, "skills · Claude Code");
    EXPECT_EQ(skills.hint, "↑↓ select · ⇥/↵ attach");
    EXPECT_EQ(skills.rows.at(0).name, "#lint");
    EXPECT_FALSE(skills.rows.at(0).argumentHint);

    EXPECT_EQ(ComposerMenu::skills({}, 0, CLIAgent::unknown).title,
              "skills · " + std::string(CLIAgent(CLIAgent::unknown).displayName()));
    EXPECT_EQ(ComposerMenu::slashCommands({}, 0, CLIAgent::gemini).title,
              "slash commands · " + std::string(CLIAgent(CLIAgent::gemini).displayName()));
}

class ComposerPopupTest : public testing::Test {
protected:
    void SetUp() override { libraries.load(); }

    test::ComposerLibraries libraries;
    test::RecordingSession session{libraries.workPath()};
    InputComposer composer{session, libraries.history, libraries.slashCommands, libraries.skills, libraries.engine};
};

TEST_F(ComposerPopupTest, EachPopupCarriesItsHeaderAndHint) {
    composer.setText("cat @al");
    auto menu = composer.popupMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "attach file · @");
    EXPECT_EQ(menu->hint, "↑↓ select · ⇥ open folder · ↵ attach · esc dismiss");
    EXPECT_EQ(menu->rows.at(0).badge, "file");

    composer.setText("cat al");
    ASSERT_TRUE(composer.handleKey(InputComposer::Key::tab));
    menu = composer.popupMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "completions");
    EXPECT_EQ(menu->hint, "↑↓ select · ⇥/↵ insert · esc dismiss");

    composer.setText("/");
    menu = composer.popupMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "slash commands · Claude Code");
    EXPECT_EQ(menu->rows.at(0).badge, "user · git");

    composer.setText("#");
    EXPECT_EQ(composer.popupMenu()->title, "skills · Claude Code");
    EXPECT_EQ(composer.popupMenu()->rows.at(0).badge, "personal");

    composer.setText("plain");
    EXPECT_FALSE(composer.popupMenu());
}

TEST_F(ComposerPopupTest, ASelectionLeftBeyondAShrunkListHighlightsItsLastRow) {
    composer.setText("/");
    ASSERT_TRUE(composer.handleKey(InputComposer::Key::down));
    ASSERT_TRUE(composer.handleKey(InputComposer::Key::down));
    ASSERT_EQ(composer.popupMenu()->selectionIndex, 2);
    std::filesystem::remove(test::testHome() / ".claude/commands/review.md");
    libraries.slashCommands.refresh({}, true, false);
    ASSERT_TRUE(test::waitUntil([&] { return composer.slashMatches().size() == 2; }));
    EXPECT_EQ(composer.slashSelection(), 2u);
    EXPECT_EQ(composer.popupMenu()->selectionIndex, 1);
    EXPECT_EQ(composer.selectedSlashMatch()->name, "release");
}

TEST_F(ComposerPopupTest, AClickOnAnAtFolderRowOpensItAsTabDoes) {
    composer.setText("cat @sr");
    composer.pickPopupRow(0);
    EXPECT_EQ(composer.text(), "cat @src/");
    EXPECT_EQ(composer.popup(), InputComposer::Popup::atMention);

    composer.setText("ls ");
    ASSERT_TRUE(composer.handleKey(InputComposer::Key::tab));
    const auto rows = composer.popupMenu()->rows;
    const auto docs = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.name == "docs/"; });
    ASSERT_NE(docs, rows.end());
    composer.pickPopupRow(std::size_t(docs - rows.begin()));
    EXPECT_EQ(composer.text(), "ls docs/");
    EXPECT_TRUE(composer.completionActive());
    EXPECT_EQ(composer.popupMenu()->rows.at(0).name, "guide/");
}

} // namespace
} // namespace kelvra
