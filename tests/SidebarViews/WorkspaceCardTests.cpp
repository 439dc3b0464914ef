// The workspace card and the group header as a user meets them: marks, counts, hover, clicks,
// renames and context menus, against a real application model.
#include "SidebarRowsFixture.h"

#include "AppModel/LayoutFileProbe.h"
#include "AppModel/WorkspaceTab.h"
#include "SidebarViews/AwaitingDot.h"
#include "SidebarViews/CloseHoverButton.h"
#include "SidebarViews/SidebarSpinner.h"
#include "Workspaces/RowName.h"
#include "core/DataPaths.h"

#include <QLineEdit>
#include <QTest>

#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::waitUntil;
using StatusMark = WorkspaceCard::StatusMark;

struct StatusRow {
    std::string name;
    std::string workspaces;
    int waitingPanes;
    bool working;
    bool isolated;
    StatusMark mark;
    QString toolTip;
};

class CardStatus : public test::SidebarPanelTest, public testing::WithParamInterface<StatusRow> {};

TEST_P(CardStatus, WaitingBeforeWorkingBeforeIsolationBeforeGroupedBeforePlain) {
    const StatusRow& row = GetParam();
    setUp(row.workspaces);
    auto workspace = tab('A');
    workspace->setPaneTabs({test::paneTabOf(test::terminalLeaves(4))});
    if (row.isolated)
        workspace->setIsolationContainer("kelvra-a");
    for (int pane = 0; pane < row.waitingPanes; ++pane)
        makeWaiting('A', pane);
    if (row.working)
        makeWorking('A', 3);
    showPanel();
    bumpAgentState();
    WorkspaceCard* shown = card('A');
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->statusMark(), row.mark);
    EXPECT_EQ(shown->statusToolTip(), row.toolTip);
    EXPECT_EQ(shown->awaitingDot()->isVisible(), row.mark == StatusMark::waiting);
    EXPECT_EQ(shown->spinner()->isVisible(), row.mark == StatusMark::working);
    if (row.mark == StatusMark::working) {
        EXPECT_EQ(shown->spinner()->accessibleName(), "Claude Code is working");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sidebar, CardStatus,
    testing::Values(StatusRow{"WaitingWinsOverWorking", "A", 1, true, false, StatusMark::waiting, "1 agent waiting for input"},
                    StatusRow{"ThreeWaiting", "A", 3, false, true, StatusMark::waiting, "3 agents waiting for input"},
                    StatusRow{"Working", "A:G", 0, true, true, StatusMark::working,
                              "Claude Code is working in this workspace"},
                    StatusRow{"IsolatedEvenGrouped", "A:G", 0, false, true, StatusMark::isolated,
                              "Isolated workspace — panes run in a container (profile: business)"},
                    StatusRow{"GroupedIsEmpty", "A:G", 0, false, false, StatusMark::empty, ""},
                    StatusRow{"PlainShowsTerminal", "A", 0, false, false, StatusMark::terminal, ""}),
    [](const auto& row) { return test::rowName(row); });

TEST(CardPaneCount, NothingBelowTwoThenTheNumberThen99Plus) {
    EXPECT_EQ(WorkspaceCardLogic::paneCountText(1), "");
    EXPECT_EQ(WorkspaceCardLogic::paneCountText(2), "2");
    EXPECT_EQ(WorkspaceCardLogic::paneCountText(99), "99");
    EXPECT_EQ(WorkspaceCardLogic::paneCountText(100), "99+");
    EXPECT_EQ(WorkspaceCardLogic::paneCountToolTip(100), "100 panes in this workspace");
}

TEST(CardRename, SpacesAndTabsTrimmedLineBreaksKeptBlankClears) {
    EXPECT_EQ(WorkspaceCardLogic::committedTitle(" \tAPI  work\t "), "API  work");
    EXPECT_EQ(WorkspaceCardLogic::committedTitle("first\nsecond "), "first\nsecond");
    EXPECT_EQ(WorkspaceCardLogic::committedTitle("   "), std::nullopt);
    EXPECT_EQ(WorkspaceCardLogic::isolationToolTip("dev"),
              "Isolated workspace — panes run in a container (profile: dev)");
}

using SidebarCard = test::SidebarPanelTest;

TEST_F(SidebarCard, HoverCrossFadesTheCountIntoTheCloseButton) {
    setUp("A B");
    tab('A')->setPaneTabs({test::paneTabOf(test::terminalLeaves(3))});
    showPanel();
    WorkspaceCard* shown = card('A');
    EXPECT_EQ(shown->paneCountText(), "3");
    EXPECT_GT(shown->paneCountOpacity(), 0.4);
    EXPECT_FALSE(shown->closeButton()->isVisible());

    hover(shown, true);
    shown->finishAnimations();
    EXPECT_TRUE(shown->closeButton()->isVisible());
    EXPECT_DOUBLE_EQ(shown->closeButton()->presence(), 1.0);
    EXPECT_DOUBLE_EQ(shown->paneCountOpacity(), 0.0);

    hover(shown, false);
    shown->finishAnimations();
    EXPECT_FALSE(shown->closeButton()->isVisible());
    EXPECT_GT(shown->paneCountOpacity(), 0.4);
}

TEST_F(SidebarCard, ClickActivatesAndTheCloseButtonClosesAWorkingWorkspaceAtOnce) {
    setUp("A B C");
    makeWorking('B');
    showPanel();
    QTest::mouseClick(card('C'), Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_TRUE(waitUntil([&] { return model->activeTabIndex() == 2; }));

    WorkspaceCard* working = card('B');
    hover(working, true);
    working->finishAnimations();
    QTest::mouseClick(working->closeButton(), Qt::LeftButton);
    EXPECT_EQ(order(), "A C");
    EXPECT_TRUE(waitUntil([&] { return card('B') == nullptr; }));
}

TEST_F(SidebarCard, NoCardIsActiveUnderAFullWindowPage) {
    setUp("A B");
    showPanel();
    EXPECT_TRUE(card('A')->isActive());
    EXPECT_DOUBLE_EQ(card('A')->backgroundOpacity(), 0.08);
    model->openAppPage(AppPage::missionControl);
    card('A')->finishAnimations();
    EXPECT_FALSE(card('A')->isActive());
    EXPECT_DOUBLE_EQ(card('A')->titleOpacity(), 0.74);
    EXPECT_DOUBLE_EQ(card('A')->backgroundOpacity(), 0.0);
}

TEST_F(SidebarCard, DoubleClickRenamesReturnCommitsAndSavesEscapeCancels) {
    setUp("A B");
    showPanel();
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    WorkspaceCard* shown = card('A');
    QTest::mouseDClick(shown, Qt::LeftButton, {}, QPoint(60, 14));
    ASSERT_TRUE(shown->isRenaming());
    EXPECT_EQ(shown->renameField()->text(), QString::fromStdString(model->displayTitle(*tab('A'))))
        << "no custom title: the field starts from the derived title";
    shown->renameField()->setText("  API work\t");
    QTest::keyClick(shown->renameField(), Qt::Key_Return);
    EXPECT_FALSE(shown->isRenaming());
    EXPECT_EQ(tab('A')->customTitle(), "API work");
    EXPECT_TRUE(probe.savedByTheOperation());
    EXPECT_NE(model->activeTabIndex(), -1);

    shown->startRename();
    EXPECT_EQ(shown->renameField()->text(), "API work");
    shown->renameField()->setText("   ");
    QTest::keyClick(shown->renameField(), Qt::Key_Return);
    EXPECT_EQ(tab('A')->customTitle(), std::nullopt) << "only spaces clears the custom title";

    shown->startRename();
    shown->renameField()->setText("Discarded");
    QTest::keyClick(shown->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(shown->isRenaming());
    EXPECT_EQ(tab('A')->customTitle(), std::nullopt);
}

struct MenuRow {
    std::string name;
    std::string workspaces;
    char card;
    std::vector<QString> entries;
};

class CardMenu : public test::SidebarPanelTest, public testing::WithParamInterface<MenuRow> {};

TEST_P(CardMenu, EntriesOnlyWhereTheGroupingLogicGivesAResult) {
    setUp(GetParam().workspaces);
    showPanel();
    std::unique_ptr<QMenu> menu(card(GetParam().card)->buildContextMenu());
    EXPECT_EQ(entries(*menu), GetParam().entries);
}

const QString rename = "Rename workspace", colour = "Workspace color>", border = "Pane border color>";

INSTANTIATE_TEST_SUITE_P(
    Sidebar, CardMenu,
    testing::Values(
        MenuRow{"UngroupedWithoutGroups", "A B", 'A',
                {rename, colour, border, "-", "New group with workspace", "-", "Move down", "-", "Close workspace"}},
        MenuRow{"LastNeverMovesDown", "A B", 'B',
                {rename, colour, border, "-", "New group with workspace", "-", "Move up", "-", "Close workspace"}},
        MenuRow{"OnlyMemberListsOtherGroupsAndDoesNotMove", "A:G B:H", 'A',
                {rename, colour, border, "-", "Remove from group", "Move to group>", "-", "-", "Close workspace"}},
        MenuRow{"MemberMovesInsideItsGroup", "A:G B:G C", 'B',
                {rename, colour, border, "-", "Remove from group", "-", "Move up", "-", "Close workspace"}}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(SidebarCard, MoveToGroupJoinsItAndRemoveFromGroupLeavesIt) {
    setUp("A:G B:H C");
    showPanel();
    choose(*card('C'), "Move to group/Group G");
    EXPECT_EQ(order(), "A:G C:G B:H");
    choose(*card('C'), "Remove from group");
    EXPECT_EQ(order(), "A:G C B:H");
    choose(*card('C'), "New group with workspace");
    EXPECT_EQ(model->groups().size(), 3u);
}

TEST_F(SidebarCard, ColourChangesAreSavedLikeARename) {
    setUp("A B");
    showPanel();
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    choose(*card('A'), "Workspace color/Red");
    EXPECT_EQ(tab('A')->colorIndex(), 1);
    EXPECT_TRUE(probe.savedByTheOperation());
    probe.settle();
    choose(*card('A'), "Pane border color/Blue");
    EXPECT_EQ(tab('A')->borderColorIndex(), 4);
    EXPECT_TRUE(probe.savedByTheOperation());
    choose(*card('A'), "Pane border color/Follow workspace aura");
    EXPECT_EQ(tab('A')->borderColorIndex(), std::nullopt);
}

TEST_F(SidebarCard, TheAuraSwatchFallsBackToTheAccent) {
    setUp("A");
    showPanel();
    std::unique_ptr<QMenu> menu(card('A')->buildContextMenu());
    const QMenu* border = action(*menu, "Pane border color")->menu();
    const QImage swatch = border->actions().front()->icon().pixmap(12, 12).toImage();
    EXPECT_EQ(swatch.pixelColor(6, 6).rgb(), model->theme().accent.toQColor().rgb());
    tab('A')->setColorIndex(2);
    menu.reset(card('A')->buildContextMenu());
    const QImage green = action(*menu, "Pane border color")->menu()->actions().front()->icon().pixmap(12, 12).toImage();
    EXPECT_EQ(green.pixelColor(6, 6).rgb(), model->theme().ansiNormal[2].toQColor().rgb());
}

using SidebarHeader = test::SidebarPanelTest;

TEST_F(SidebarHeader, ClickFoldsDoubleClickRenamesWithoutFolding) {
    setUp("A:G B:G C");
    showPanel();
    QTest::mouseClick(header('G'), Qt::LeftButton, {}, QPoint(60, 14));
    ASSERT_TRUE(waitUntil([&] { return model->group(test::groupID('G'))->isCollapsed; }));
    EXPECT_EQ(card('A'), nullptr);
    header('G')->finishAnimations();
    EXPECT_DOUBLE_EQ(header('G')->chevronAngle(), -90.0);

    QTest::mouseDClick(header('G'), Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_TRUE(header('G')->isRenaming());
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_TRUE(model->group(test::groupID('G'))->isCollapsed) << "a double click does not also fold";
    header('G')->renameField()->setText("   ");
    QTest::keyClick(header('G')->renameField(), Qt::Key_Return);
    EXPECT_FALSE(header('G')->isRenaming());
    EXPECT_EQ(model->group(test::groupID('G'))->name, "Group G") << "a blank name keeps the old one";
    header('G')->startRename();
    header('G')->renameField()->setText(" Backend ");
    QTest::keyClick(header('G')->renameField(), Qt::Key_Return);
    EXPECT_EQ(model->group(test::groupID('G'))->name, "Backend");
}

TEST_F(SidebarHeader, MarksOnlyWhileFoldedDotBeforeSpinner) {
    setUp("A:G B:G C");
    tab('A')->setPaneTabs({test::paneTabOf(test::terminalLeaves(3))});
    makeWaiting('A', 0);
    makeWorking('B');
    showPanel();
    bumpAgentState();
    EXPECT_EQ(header('G')->statusMark(), WorkspaceGroupHeader::StatusMark::none) << "open: the cards show their own";
    model->toggleGroupCollapsed(test::groupID('G'));
    EXPECT_EQ(header('G')->statusMark(), WorkspaceGroupHeader::StatusMark::waiting);
    EXPECT_EQ(header('G')->statusToolTip(), "1 agent waiting for input in this project");
    EXPECT_TRUE(header('G')->awaitingDot()->isVisible());
    makeWaiting('A', 1);
    makeWaiting('A', 2);
    bumpAgentState();
    EXPECT_EQ(header('G')->statusToolTip(), "3 agents waiting for input in this project");

    for (int pane = 0; pane < 3; ++pane) {
        CLIAgentEvent answered;
        answered.type = CLIAgentEventType::permissionReplied;
        tracker('A', pane).apply(answered);
    }
    bumpAgentState();
    EXPECT_EQ(header('G')->statusMark(), WorkspaceGroupHeader::StatusMark::working);
    EXPECT_TRUE(header('G')->spinner()->isVisible());
    EXPECT_EQ(header('G')->spinner()->accessibleName(), "Agents working in this project");
}

TEST_F(SidebarHeader, FoldedGroupHoldingTheActiveWorkspaceStandsInForItsCard) {
    setUp("A:G B");
    showPanel();
    model->toggleGroupCollapsed(test::groupID('G'));
    EXPECT_TRUE(header('G')->nameIsMedium());
    EXPECT_DOUBLE_EQ(header('G')->nameOpacity(), 1.0);
    model->openAppPage(AppPage::missionControl);
    EXPECT_FALSE(header('G')->nameIsMedium());
    EXPECT_DOUBLE_EQ(header('G')->nameOpacity(), 0.74);
}

TEST_F(SidebarHeader, HoverPlusOpensThePresetWizardForTheGroup) {
    setUp("A:G B");
    showPanel();
    EXPECT_FALSE(header('G')->newWorkspaceButton()->isVisible());
    hover(header('G'), true);
    ASSERT_TRUE(header('G')->newWorkspaceButton()->isVisible());
    EXPECT_EQ(header('G')->newWorkspaceButton()->toolTip(), "New workspace in Group G");
    QTest::mouseClick(header('G')->newWorkspaceButton(), Qt::LeftButton);
    ASSERT_TRUE(model->activeModal());
    EXPECT_TRUE(model->activeModal()->as<AppModal::PresetWizard>());
    EXPECT_EQ(model->presetWizardTargetGroupID(), test::groupID('G'));
}

TEST_F(SidebarHeader, MenuMovesColoursUngroupsAndCloses) {
    setUp("A:G B:G C:H D E:J");
    showPanel();
    std::unique_ptr<QMenu> first(header('G')->buildContextMenu());
    EXPECT_EQ(entries(*first), (std::vector<QString>{"Rename project", "Pane border color>", "-", "Collapse",
                                                      "New workspace in project", "-", "Move down", "-", "Ungroup",
                                                      "Close project"}));
    std::unique_ptr<QMenu> last(header('J')->buildContextMenu());
    EXPECT_EQ(action(*last, "Move down"), nullptr);
    EXPECT_NE(action(*last, "Move up"), nullptr);

    choose(*header('G'), "Move down");
    EXPECT_EQ(order(), "C:H A:G B:G D E:J");
    choose(*header('G'), "Pane border color/Blue");
    EXPECT_EQ(model->group(test::groupID('G'))->colorIndex, 4);
    choose(*header('G'), "Pane border color/None");
    EXPECT_EQ(model->group(test::groupID('G'))->colorIndex, std::nullopt);
    choose(*header('H'), "Ungroup");
    EXPECT_EQ(order(), "C A:G B:G D E:J");
    choose(*header('G'), "Close project");
    EXPECT_EQ(order(), "C D E:J");
    EXPECT_TRUE(waitUntil([&] { return header('G') == nullptr; }));
}

TEST_F(SidebarHeader, AutomaticGroupsShowTheirFolderWithATilde) {
    setUp("A:G B");
    auto groups = model->groups();
    groups.front().autoProjectPath = (DataPaths::homeDirectory() / "src/kelvra").string();
    model->setGroups(groups);
    showPanel();
    EXPECT_EQ(header('G')->rowToolTip(), "~/src/kelvra");
    groups.front().autoProjectPath.reset();
    model->setGroups(groups);
    EXPECT_EQ(header('G')->rowToolTip(), "Group G");
}

} // namespace
} // namespace kelvra
