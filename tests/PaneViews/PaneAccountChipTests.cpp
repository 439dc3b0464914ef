// The account chip of a pane header: what it says for each login, its menu and its colours.

#include <QDir>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "AgentAccounts/AgentAccountStore.h"
#include "AppModel/AppModel.h"
#include "MenuTexts.h"
#include "PaneViews/PaneAccountChip.h"
#include "Settings/SettingsStore.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

// Claude Code logins A and B, Codex logins A and B, stored before the model loads them.
class AccountChipTest : public testing::Test {
public:
    AccountChipTest() {
        AgentAccountsState state;
        for (AgentAccountKind kind : allAgentAccountKinds) {
            for (const char* name : {"A", "B"}) {
                const Uuid id = Uuid::random();
                state.accounts.push_back({id, kind, name,
                                          (DataPaths::configDirectory() / "agent-accounts" / std::string(rawValue(kind)) /
                                           id.toString())
                                              .string(),
                                          std::chrono::system_clock::now()});
                ids[{kind, name}] = id;
            }
        }
        AgentAccountStore::standard().save(state);
        app = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    }

    PaneAccountChipContent contentOf(AgentAccountKind kind, const AgentAccountSelection& selection) const {
        return PaneAccountChipContent::make({kind, selection}, app->agentAccounts());
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::map<std::pair<AgentAccountKind, std::string>, Uuid> ids;
    std::unique_ptr<AppModel> app;
};

std::vector<std::string> rowTitles(const PaneAccountChipContent& content) {
    std::vector<std::string> titles;
    for (const auto& row : content.rows)
        titles.push_back(row.title);
    return titles;
}

TEST_F(AccountChipTest, TheSystemLoginOffersEveryAccountOfItsKind) {
    ASSERT_EQ(app->agentAccounts().state().accounts.size(), 4u) << "the stored logins were loaded";
    const auto content = contentOf(AgentAccountKind::claude, AgentAccountSelection::system());
    EXPECT_EQ(content.label, "System account");
    EXPECT_EQ(content.menuHeader, "Claude Code \u00b7 System account");
    EXPECT_EQ(content.toolTip, "Claude Code is signed in as System account \u2014 click to continue on another account");
    EXPECT_EQ(rowTitles(content), (std::vector<std::string>{"Continue on A", "Continue on B"}));
}

TEST_F(AccountChipTest, AnAccountOffersTheSystemLoginAndTheOthers) {
    const auto content =
        contentOf(AgentAccountKind::codex, AgentAccountSelection::account(ids.at({AgentAccountKind::codex, "B"})));
    EXPECT_EQ(content.label, "B");
    EXPECT_EQ(content.menuHeader, "Codex \u00b7 B");
    EXPECT_EQ(rowTitles(content), (std::vector<std::string>{"Continue on System account", "Continue on A"}));
    EXPECT_EQ(content.rows[1].selection, AgentAccountSelection::account(ids.at({AgentAccountKind::codex, "A"})));
}

TEST_F(AccountChipTest, ARemovedAccountOffersEveryRemainingLogin) {
    const auto content = contentOf(AgentAccountKind::claude, AgentAccountSelection::account(Uuid::random()));
    EXPECT_EQ(content.label, "Removed account");
    EXPECT_EQ(content.toolTip, "Claude Code is signed in as Removed account \u2014 click to continue on another account");
    EXPECT_EQ(rowTitles(content),
              (std::vector<std::string>{"Continue on System account", "Continue on A", "Continue on B"}));
}

TEST_F(AccountChipTest, TheMenuContinuesElsewhereOrOpensTheAccountsPage) {
    const PaneAccountChip chip(*app, Uuid::random(), {AgentAccountKind::claude, AgentAccountSelection::system()}, false);
    QMenu* menu = const_cast<PaneAccountChip&>(chip).makeMenu();
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"Claude Code \u00b7 System account", "Continue on A",
                                                         "Continue on B", "---", "Manage accounts\u2026"}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "the header is not a choice";
    menu->actions()[4]->trigger();
    EXPECT_EQ(app->settingsCategory(), SettingsCategory::accounts);
    delete menu;
}

TEST_F(AccountChipTest, ARowContinuesTheAgentBesideThePaneOnThatLogin) {
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
    app->addWorkspace(workspace);
    app->registerTerminal(leaf.id, std::nullopt, std::nullopt, false, std::nullopt, {});
    app->agentTrackers().find(leaf.id)->commandSubmitted("claude");
    ASSERT_EQ(app->agentTrackers().find(leaf.id)->agent(), CLIAgent::claude);

    PaneAccountChip chip(*app, leaf.id, {AgentAccountKind::claude, AgentAccountSelection::system()}, false);
    std::unique_ptr<QMenu> menu(chip.makeMenu());
    menu->actions()[2]->trigger(); // Continue on B
    const auto panes = workspace->paneTree().leafIds();
    ASSERT_EQ(panes.size(), 2u) << "a new pane beside the chip's";
    const Uuid added = panes[0] == leaf.id ? panes[1] : panes[0];
    const auto& spawn = app->paneAccountSpawns().at(added);
    EXPECT_EQ(spawn.pinned.at(AgentAccountKind::claude),
              AgentAccountSelection::account(ids.at({AgentAccountKind::claude, "B"})));
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "Opened Claude Code on B");
}

TEST_F(AccountChipTest, CompactShowsTheIconAloneAndStillNamesTheLogin) {
    const Uuid account = ids.at({AgentAccountKind::claude, "A"});
    PaneAccountChip wide(*app, Uuid::random(), {AgentAccountKind::claude, AgentAccountSelection::account(account)},
                         false);
    PaneAccountChip compact(*app, Uuid::random(), {AgentAccountKind::claude, AgentAccountSelection::account(account)},
                            true);
    EXPECT_LT(compact.sizeHint().width(), wide.sizeHint().width());
    EXPECT_EQ(compact.sizeHint().width(), int(std::ceil(PaneAccountChip::iconPoints + 2 * 7)));
    EXPECT_EQ(compact.toolTip(), wide.toolTip());
    EXPECT_EQ(compact.toolTip(), "Claude Code is signed in as A \u2014 click to continue on another account");
}

// The chip drawn on the theme's background.
QImage pictureOf(PaneAccountChip& chip, const Theme& theme) {
    QImage image(chip.sizeHint(), QImage::Format_ARGB32);
    image.fill(theme.background.toQColor());
    chip.resize(chip.sizeHint());
    chip.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Whether some pixel of the picture is within a few levels of `color`.
bool holds(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= 8 && std::abs(c.green() - color.green()) <= 8 &&
                std::abs(c.blue() - color.blue()) <= 8)
                return true;
        }
    }
    return false;
}

TEST_F(AccountChipTest, TakesTheAgentsChartColourAndTheThemesCapsule) {
    const Uuid account = ids.at({AgentAccountKind::codex, "A"});
    PaneAccountChip chip(*app, Uuid::random(), {AgentAccountKind::codex, AgentAccountSelection::account(account)},
                         false);
    for (const char* name : {"Dark", "Light"}) {
        app->setTheme(Theme::named(name));
        const Theme& theme = app->theme();
        const QImage image = pictureOf(chip, theme);
        EXPECT_TRUE(holds(image, CLIAgent(CLIAgent::codex).chartColor(theme).toQColor())) << name;
        // The capsule's fill, between the glyphs and the border: white 8% (dark) or black 7% (light), at 70%.
        const QColor below = theme.background.toQColor();
        const double opacity = (theme.isDark ? 0.08 : 0.07) * 0.7;
        const int target = theme.isDark ? 255 : 0;
        const QColor fill = image.pixelColor(image.width() - 4, image.height() / 2);
        EXPECT_NEAR(fill.red(), below.red() * (1 - opacity) + target * opacity, 2) << name;
        const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        image.scaled(image.size() * 4).save(folder + QStringLiteral("/pane-account-chip-%1.png").arg(name));
    }
}

} // namespace
} // namespace kelvra::test
