// Full-window pages, the floating UI dismissed at once, and bringing a pane to the front.
#include "AppModelFixture.h"

#include "Workspaces/RowName.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::AppModelTest;

struct PageRow {
    std::string name;
    std::optional<AppPage> shown;
    bool settingsOpen;
    std::function<void(AppModel&)> act;
    std::optional<AppPage> expectedPage;
    bool expectedSettingsOpen;
    std::vector<std::string> writes;
};

class PageMoves : public AppModelTest, public testing::WithParamInterface<PageRow> {};

TEST_P(PageMoves, WriteExactlyTheirFields) {
    const PageRow& row = GetParam();
    model->setActiveAppPage(row.shown);
    if (row.settingsOpen)
        model->setSettingsCategory(SettingsCategory::keyboard);
    std::vector<std::string> writes;
    QObject::connect(model.get(), &AppModel::activeAppPageChanged, [&] { writes.push_back("page"); });
    QObject::connect(model.get(), &AppModel::settingsCategoryChanged, [&] { writes.push_back("settings"); });
    row.act(*model);
    EXPECT_EQ(model->activeAppPage(), row.expectedPage);
    EXPECT_EQ(model->settingsCategory().has_value(), row.expectedSettingsOpen);
    EXPECT_EQ(writes, row.writes);
}

auto toggle(AppPage page) {
    return [page](AppModel& model) { model.toggleAppPage(page); };
}
auto open(AppPage page) {
    return [page](AppModel& model) { model.openAppPage(page); };
}
void leave(AppModel& model) {
    model.leaveAppPage();
}

using P = AppPage;

INSTANTIATE_TEST_SUITE_P(
    AppModel, PageMoves,
    testing::Values(
        PageRow{"ToggleShownPageBackToWorkspaces", P::skills, false, toggle(P::skills), std::nullopt, false, {"page"}},
        PageRow{"ToggleSwitchesPages", P::dashboard, false, toggle(P::skills), P::skills, false, {"page"}},
        PageRow{"ToggleLeavesSettingsOpen", std::nullopt, true, toggle(P::routines), P::routines, true, {"page"}},
        PageRow{"OpenClosesSettings", std::nullopt, true, open(P::missionControl), P::missionControl, false,
                {"page", "settings"}},
        PageRow{"OpenShownPageWritesItAgain", P::dashboard, false, open(P::dashboard), P::dashboard, false, {"page"}},
        PageRow{"LeaveWithNothingShownWritesOnlyThePage", std::nullopt, false, leave, std::nullopt, false, {"page"}},
        PageRow{"LeaveClosesPageAndSettings", P::plugins, true, leave, std::nullopt, false, {"page", "settings"}}),
    [](const auto& row) { return test::rowName(row); });

// Seven writes in a fixed order, whatever the values were; a pending close is dropped, not
// carried out; the page, the settings, the find bar, the history popover and the copilot bar stay.
TEST_F(AppModelTest, DismissFloatingUIWritesSevenFieldsInOrder) {
    auto workspace = test::workspaceWithPanes({1});
    model->addWorkspace(workspace);
    const Uuid pane = workspace->allLeafIDs().front();
    model->setActiveModal(AppModal(AppModal::ThemeChooser{}));
    model->setCommandPaletteOpen(true);
    model->setPaneAgentMenuPaneID(pane);
    model->setPendingPaneClose(PaneCloseRequest{Uuid::random(), PaneCloseRequest::Pane{pane}, "Terminal", "terminal.fill", 1, {}, true});
    model->setPendingLinkOpen(TerminalLinkRequest{Uuid::random(), QUrl("https://example.com"), pane});
    model->setTerminalFindPaneID(pane);
    model->setHistoryPopoverPaneID(pane);
    model->setAssistantBarOpen(true);
    model->setActiveAppPage(AppPage::skills);
    model->setSettingsCategory(SettingsCategory::panes);

    std::vector<std::string> writes;
    int announcements = 0;
    QObject::connect(model.get(), &AppModel::willChange, [&] { ++announcements; });
    const std::vector<std::pair<void (AppModel::*)(), std::string>> watched{
        {&AppModel::activeModalChanged, "modal"},
        {&AppModel::commandPaletteOpenChanged, "palette"},
        {&AppModel::historySearchOpenChanged, "historySearch"},
        {&AppModel::newTabMenuOpenChanged, "newTabMenu"},
        {&AppModel::paneAgentMenuPaneIDChanged, "agentMenu"},
        {&AppModel::pendingPaneCloseChanged, "paneClose"},
        {&AppModel::pendingLinkOpenChanged, "linkOpen"}};
    for (const auto& [changed, name] : watched)
        QObject::connect(model.get(), changed, [&writes, name = name] { writes.push_back(name); });

    model->dismissFloatingUI();

    EXPECT_EQ(writes, (std::vector<std::string>{"modal", "palette", "historySearch", "newTabMenu", "agentMenu",
                                                "paneClose", "linkOpen"}));
    EXPECT_EQ(announcements, 7);
    EXPECT_FALSE(model->activeModal() || model->pendingPaneClose() || model->pendingLinkOpen() ||
                 model->paneAgentMenuPaneID());
    EXPECT_FALSE(model->isCommandPaletteOpen());
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(workspace->totalPaneCount(), 1);
    EXPECT_EQ(model->terminalFindPaneID(), pane);
    EXPECT_EQ(model->historyPopoverPaneID(), pane);
    EXPECT_TRUE(model->isAssistantBarOpen());
    EXPECT_EQ(model->activeAppPage(), AppPage::skills);
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::panes);
}

// Bringing a pane to the front: its workspace shows (leaving a page), its pane tab switches, the
// pane takes the focus, and another pane that is maximized stays so.
TEST_F(AppModelTest, FocusPaneShowsItsWorkspaceAndPaneTab) {
    auto first = test::workspaceWithPanes({1});
    auto second = test::workspaceWithPanes({2, 3});
    model->addWorkspace(first);
    model->addWorkspace(second);
    auto paneTabs = second->paneTabs();
    const Uuid target = paneTabs[1].paneTree.leafIds()[2];
    const Uuid maximized = paneTabs[1].paneTree.leafIds()[0];
    paneTabs[1].maximizedPaneID = maximized;
    second->setPaneTabs(paneTabs);
    model->setActiveAppPage(AppPage::dashboard);

    EXPECT_EQ(model->locatePane(target), (AppModel::PaneLocation{1, 1}));
    EXPECT_EQ(model->workspaceTab(target), second);
    ASSERT_TRUE(model->focusPane(target));
    EXPECT_EQ(model->activeTabIndex(), 1);
    EXPECT_EQ(model->activeAppPage(), std::nullopt);
    EXPECT_EQ(second->activePaneTabIndex(), 1);
    EXPECT_EQ(second->focusedPaneID(), target);
    EXPECT_EQ(second->paneTabs()[1].maximizedPaneID, maximized);

    // Focusing it again (each prompt handed to it does) announces no change to save.
    int changes = 0;
    QObject::connect(second.get(), &WorkspaceTab::willChange, [&] { ++changes; });
    ASSERT_TRUE(model->focusPane(target));
    EXPECT_EQ(changes, 0);

    const Uuid stranger = Uuid::random();
    EXPECT_FALSE(model->locatePane(stranger));
    EXPECT_EQ(model->workspaceTab(stranger), nullptr);
    model->setActiveAppPage(AppPage::skills);
    EXPECT_FALSE(model->focusPane(stranger));
    EXPECT_EQ(model->activeAppPage(), AppPage::skills);
}

// Out-of-range indexes do nothing at all; activating expands a collapsed group without a save,
// and activating the shown workspace again still leaves a page.
TEST_F(AppModelTest, ActivateTabIgnoresBadIndexesAndExpandsItsGroup) {
    const Uuid groupId = Uuid::random();
    auto grouped = test::workspaceWithPanes({1});
    grouped->setGroupID(groupId);
    model->addWorkspace(test::workspaceWithPanes({1}));
    model->addWorkspace(grouped);
    model->setGroups({WorkspaceGroup{groupId, "api", 2, true, std::nullopt}});
    scheduler->advance(std::chrono::seconds(5));
    model->setActiveAppPage(AppPage::routines);

    model->activateTab(-1);
    model->activateTab(2);
    EXPECT_EQ(model->activeAppPage(), AppPage::routines);
    EXPECT_EQ(model->activeTabIndex(), 0);

    model->activateTab(1);
    EXPECT_EQ(model->activeTabIndex(), 1);
    EXPECT_FALSE(model->groups().front().isCollapsed);
    EXPECT_EQ(scheduler->pendingCount(), 0u);

    model->setActiveAppPage(AppPage::routines);
    model->activateTab(1);
    EXPECT_EQ(model->activeAppPage(), std::nullopt);
}

// The active workspace's directory: its focused terminal's, else its first terminal's.
TEST_F(AppModelTest, ActiveTabWorkingDirectory) {
    EXPECT_EQ(model->activeTabWorkingDirectory(), std::nullopt);
    const test::TempDir first;
    const test::TempDir focused;
    auto workspace = test::workspaceWithPanes({3});
    model->addWorkspace(workspace);
    const auto panes = workspace->allLeafIDs();
    EXPECT_EQ(model->activeTabWorkingDirectory(), std::nullopt);
    addSession(panes[1], first.path().string());
    EXPECT_EQ(model->activeTabWorkingDirectory(), first.path().string());
    addSession(panes[2], focused.path().string());
    workspace->setFocusedPaneID(panes[2]);
    EXPECT_EQ(model->activeTabWorkingDirectory(), focused.path().string());
}

} // namespace
} // namespace kelvra
