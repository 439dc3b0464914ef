#include "CrewViewsFixture.h"
#include "CrewViews/CrewBadgeButton.h"
#include "CrewViews/CrewHeaderControls.h"
#include "CrewViews/CrewPopoverHeader.h"
#include "CrewViews/CrewRosterRow.h"
#include "CrewViews/CrewRosterView.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"
#include "support/QtWait.h"

#include <QEnterEvent>
#include <QTest>

namespace kelvra::test {
namespace {

CrewMember memberNamed(const std::string& name, CrewRole role, std::optional<CrewWorktree> worktree = std::nullopt) {
    CrewMember member;
    member.paneID = Uuid::random();
    member.name = name;
    member.role = role;
    member.worktree = std::move(worktree);
    return member;
}

CrewWorktree worktreeAt(const std::string& path, const std::string& branch) {
    CrewWorktree worktree;
    worktree.path = path;
    worktree.branch = branch;
    return worktree;
}

struct BadgeRow {
    const char* name;
    CrewMember member;
    bool dormant;
    std::string glyph;
    std::string help;
};

class CrewBadgeTextTest : public testing::TestWithParam<BadgeRow> {};

TEST_P(CrewBadgeTextTest, GlyphAndTooltipFollowRoleWorktreeAndDormancy) {
    const BadgeRow& row = GetParam();
    EXPECT_EQ(CrewViewStyle::roleGlyph(row.member).toStdString(), row.glyph);
    EXPECT_EQ(CrewBadgeButton::helpText(row.member, row.dormant).toStdString(), row.help);
}

INSTANTIATE_TEST_SUITE_P(
    Members, CrewBadgeTextTest,
    testing::Values(
        BadgeRow{"Orchestrator", memberNamed("Ada", CrewRole::orchestrator), false, "crown.fill",
                 "Ada is this workspace's orchestrator — click for the crew"},
        BadgeRow{"DormantWorkerWithWorktree",
                 memberNamed("Bo", CrewRole::worker, worktreeAt("/repo/.worktree/bo-parser/", "crew/bo")), true,
                 "arrow.triangle.branch",
                 "Bo works in .worktree/bo-parser on crew/bo (no agent running) — click for the crew"},
        BadgeRow{"WorktreeWithoutBranch", memberNamed("Cy", CrewRole::worker, worktreeAt("/r/.worktree/cy", "")), false,
                 "arrow.triangle.branch", "Cy works in .worktree/cy on  — click for the crew"},
        BadgeRow{"SharedWorker", memberNamed("Di", CrewRole::worker), false, "person.2.fill",
                 "Di is a worker sharing the workspace's checkout — click for the crew"}),
    [](const testing::TestParamInfo<BadgeRow>& info) { return std::string(info.param.name); });

// Distance of a pixel's colour from another, summed over the channels.
int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class CrewRosterTest : public CrewViewsTest {
public:
    // The badge of the member on screen, with its roster open.
    CrewRosterView& openRoster(const std::string& name) {
        badge = std::make_unique<CrewBadgeButton>(*model, *crew().member(paneOf(name)), false);
        badge->show();
        QTest::mouseClick(badge.get(), Qt::LeftButton);
        EXPECT_TRUE(badge->isRosterOpen());
        return *badge->roster();
    }
    std::vector<std::string> rowNames(const CrewRosterView& roster) const {
        std::vector<std::string> names;
        for (const CrewRosterRow* row : roster.rows())
            names.push_back(row->member().name);
        return names;
    }
    void enter(QWidget* widget) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
    }
    void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    std::unique_ptr<CrewBadgeButton> badge;
};

TEST_F(CrewRosterTest, ADormantBadgeIsDrawnAtHalfOpacityAndStillOpensTheRoster) {
    seatCrew({"Ada", "Bo"});
    const CrewMember ada = *crew().member(paneOf("Ada"));
    const QColor background = model->theme().background.toQColor();
    const auto tilePixel = [&](bool dormant) {
        CrewBadgeButton button(*model, ada, dormant);
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(background);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixel(3, int(CrewBadgeButton::tileHeight / 2));
    };
    const int awake = distance(tilePixel(false), background.rgb());
    const int dormant = distance(tilePixel(true), background.rgb());
    ASSERT_GT(awake, 8) << "the accent tile shows on the background";
    EXPECT_NEAR(dormant, awake / 2.0, awake / 6.0 + 2);

    CrewBadgeButton sleeping(*model, ada, true);
    sleeping.show();
    QTest::mouseClick(&sleeping, Qt::LeftButton);
    EXPECT_TRUE(sleeping.isRosterOpen());
    QTest::mouseClick(&sleeping, Qt::LeftButton);
    EXPECT_FALSE(sleeping.isRosterOpen()) << "a second click closes it";
}

TEST_F(CrewRosterTest, TheHeaderMountsTheBadgeForASeatAndTheMailButtonWhileMailWaits) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    const Uuid ada = paneOf("Ada");
    const Uuid bo = paneOf("Bo");
    EXPECT_EQ(CrewHeaderControls::badgeMember(*model, bo), crew().member(bo));
    EXPECT_FALSE(CrewHeaderControls::isDormant(*model, ada));
    EXPECT_TRUE(CrewHeaderControls::isDormant(*model, bo)) << "the seat is held but no agent runs";
    EXPECT_FALSE(CrewHeaderControls::showsMail(*model, bo));
    crew().runtimeRecord(bo).link.reset();
    crew().setMail({{Uuid::random(), "Ada", "body", "text", "label", now(), true}}, bo);
    EXPECT_TRUE(CrewHeaderControls::showsMail(*model, bo));
    EXPECT_FALSE(CrewHeaderControls::showsMail(*model, Uuid::random()));
    setCrewSettings(false, false);
    EXPECT_EQ(CrewHeaderControls::badgeMember(*model, bo), std::nullopt);
    EXPECT_FALSE(CrewHeaderControls::showsMail(*model, bo));
}

TEST_F(CrewRosterTest, APaneWithoutWorkspaceOpensAnEmptyPopover) {
    seatCrew({"Ada", "Bo"});
    CrewBadgeButton stray(*model, memberNamed("Zed", CrewRole::worker), false);
    stray.show();
    QTest::mouseClick(&stray, Qt::LeftButton);
    ASSERT_TRUE(stray.isRosterOpen());
    EXPECT_EQ(stray.roster(), nullptr);
    EXPECT_EQ(stray.popover()->content(), nullptr);
}

TEST_F(CrewRosterTest, RowsFollowTheModelsOrderAndTheCountEqualsTheRows) {
    seatCrew({"Ada", "Bo", "Cy"}, {"Ada", "Bo"});
    CrewRosterView& roster = openRoster("Bo");
    EXPECT_EQ(rowNames(roster), (std::vector<std::string>{"Ada", "Bo", "Cy"}));
    EXPECT_EQ(roster.header()->count(), 3);
    EXPECT_EQ(roster.header()->comment().toStdString(), crew().workspaceTitle(workspaceID()));
    for (const CrewRosterRow* row : roster.rows())
        EXPECT_EQ(roster.look(row->member()).isThisPane, row->member().name == "Bo") << row->member().name;
    EXPECT_EQ(roster.row(paneOf("Ada"))->accessibleName().toStdString(), "Ada, orchestrator, Claude Code, idle");
    EXPECT_EQ(roster.row(paneOf("Cy"))->accessibleName().toStdString(), "Cy, worker, Claude Code, offline");
    EXPECT_EQ(roster.row(paneOf("Cy"))->toolTip().toStdString(), "Go to Cy's pane");

    setCrewSettings(false, false);
    ASSERT_TRUE(waitUntil([&] { return roster.rows().empty(); }));
    EXPECT_EQ(roster.header()->count(), 0) << "no members: the count reads 0";
    EXPECT_EQ(roster.footnote().toStdString(),
              "Agents here see, message and read each other. The orchestrator starts and dismisses workers.");
}

TEST_F(CrewRosterTest, PresencePillsAndTheGreyNameOfAnOfflineMember) {
    seatCrew({"Ada", "Bo", "Cy", "Di"}, {"Ada", "Bo", "Cy"});
    trackerOf(paneOf("Bo")).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow edit?"));
    crew().runtimeRecord(paneOf("Cy")); // running and ready
    CrewRosterView& roster = openRoster("Ada");
    const Theme& theme = model->theme();
    const CrewRosterRowLook ada = roster.look(*crew().member(paneOf("Ada")));
    const CrewRosterRowLook bo = roster.look(*crew().member(paneOf("Bo")));
    const CrewRosterRowLook di = roster.look(*crew().member(paneOf("Di")));
    EXPECT_EQ(bo.presenceWord.toStdString(), "needs input");
    EXPECT_EQ(bo.presenceColor, theme.ansiNormal[3].toQColor());
    EXPECT_EQ(ada.presenceWord.toStdString(), "idle");
    EXPECT_EQ(ada.presenceColor, theme.ansiNormal[2].toQColor());
    EXPECT_EQ(ada.nameColor, CLIAgent(CLIAgent::claude).chartColor(theme).toQColor());
    EXPECT_EQ(di.presenceWord.toStdString(), "offline");
    EXPECT_EQ(di.nameColor, DesignPaint::withOpacity(theme.foreground, 0.55));
    EXPECT_EQ(CrewRosterView::presenceWord(CrewPresence::launching()).toStdString(), "starting");
    EXPECT_EQ(CrewRosterView::presenceWord(CrewPresence::working()).toStdString(), "working");
    EXPECT_EQ(CrewRosterView::presenceColor(theme, CrewPresence::working()), theme.accent.toQColor());
}

TEST_F(CrewRosterTest, PlaceLinesForWorktreesOrchestratorsAndSharedWorkers) {
    seatCrew({"Ada", "Bo", "Cy"});
    const std::string folderName = folder().filename().string();
    CrewMember withWorktree = *crew().member(paneOf("Cy"));
    withWorktree.worktree = worktreeAt("/repo/.worktree/cy-docs", "crew/cy");
    EXPECT_EQ(CrewRosterView::placeText(*model, withWorktree).toStdString(), ".worktree/cy-docs · crew/cy");
    EXPECT_EQ(CrewRosterView::placeText(*model, *crew().member(paneOf("Ada"))).toStdString(), folderName)
        << "no branch known: the folder alone";
    EXPECT_EQ(CrewRosterView::placeText(*model, *crew().member(paneOf("Bo"))).toStdString(), "shared · " + folderName);

    CrewMember nowhere = memberNamed("Zed", CrewRole::worker);
    EXPECT_EQ(CrewRosterView::placeText(*model, nowhere).toStdString(), "shared · ") << "no terminal session";
    nowhere.role = CrewRole::orchestrator;
    EXPECT_EQ(CrewRosterView::placeText(*model, nowhere).toStdString(), "");
}

TEST_F(CrewRosterTest, LeavingARowClearsOnlyItsOwnHighlightAndOnlyWorkersOfferPromotion) {
    seatCrew({"Ada", "Bo", "Cy"});
    CrewRosterView& roster = openRoster("Ada");
    CrewRosterRow* ada = roster.row(paneOf("Ada"));
    CrewRosterRow* bo = roster.row(paneOf("Bo"));
    CrewRosterRow* cy = roster.row(paneOf("Cy"));
    EXPECT_EQ(ada->makeOrchestratorButton(), nullptr) << "the orchestrator's row never offers it";
    EXPECT_FALSE(bo->makeOrchestratorButton()->isVisible());

    enter(bo);
    bo->finishAnimations();
    EXPECT_TRUE(bo->isHighlighted());
    EXPECT_TRUE(bo->makeOrchestratorButton()->isVisible());
    // Straight to the next row: its entry arrives before the first row's exit.
    enter(cy);
    leave(bo);
    bo->finishAnimations();
    cy->finishAnimations();
    EXPECT_TRUE(cy->isHighlighted());
    EXPECT_EQ(roster.hoveredPaneID(), paneOf("Cy"));
    EXPECT_FALSE(bo->isHighlighted());
    EXPECT_FALSE(bo->makeOrchestratorButton()->isVisible());
    EXPECT_TRUE(cy->makeOrchestratorButton()->isVisible());
    leave(cy);
    EXPECT_EQ(roster.hoveredPaneID(), std::nullopt);
}

TEST_F(CrewRosterTest, MakeOrchestratorPromotesOnceAndKeepsTheRosterOpen) {
    seatCrew({"Ada", "Bo", "Cy"});
    CrewRosterView& roster = openRoster("Ada");
    CrewRosterRow* cy = roster.row(paneOf("Cy"));
    enter(cy);
    cy->finishAnimations();
    QTest::mouseClick(cy->makeOrchestratorButton(), Qt::LeftButton);
    EXPECT_EQ(crew().member(paneOf("Cy"))->role, CrewRole::orchestrator);
    EXPECT_EQ(crew().member(paneOf("Ada"))->role, CrewRole::worker);
    EXPECT_EQ(std::count(shownToasts.begin(), shownToasts.end(), "Cy is now the orchestrator"), 1)
        << "one call, one announcement";
    EXPECT_TRUE(badge->isRosterOpen());
    ASSERT_TRUE(waitUntil([&] { return rowNames(roster).front() == "Cy"; }));
    EXPECT_EQ(roster.look(roster.rows().front()->member()).glyph.toStdString(), "crown.fill");
    EXPECT_EQ(roster.look(*crew().member(paneOf("Ada"))).glyph.toStdString(), "person.2.fill");
    EXPECT_NE(roster.row(paneOf("Ada"))->makeOrchestratorButton(), nullptr);
}

TEST_F(CrewRosterTest, ARowClickFocusesTheMembersPaneInAnotherPaneTabAndCloses) {
    // Bo sits in the workspace's second pane tab.
    const std::shared_ptr<WorkspaceTab> workspace = workspaceWithPanes({1, 1});
    const std::vector<Uuid> panes = workspace->allLeafIDs();
    std::vector<CrewMember> members;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        CrewMember member = memberNamed(i == 0 ? "Ada" : "Bo", i == 0 ? CrewRole::orchestrator : CrewRole::worker);
        member.paneID = panes[i];
        member.agent = CLIAgent::codex;
        member.joinedAt = now() + std::chrono::seconds(i);
        members.push_back(member);
    }
    seatMembers(workspace, members, {});
    ASSERT_EQ(workspace->activePaneTabIndex(), 0);

    badge = std::make_unique<CrewBadgeButton>(*model, *crew().member(panes[0]), false);
    badge->show();
    QTest::mouseClick(badge.get(), Qt::LeftButton);
    CrewRosterRow* bo = badge->roster()->row(panes[1]);
    ASSERT_NE(bo, nullptr);
    QTest::mouseClick(bo, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_EQ(workspace->focusedPaneID(), panes[1]);
    EXPECT_FALSE(badge->isRosterOpen());
}

TEST_F(CrewRosterTest, TheRosterRendersAgainWhenTheAgentStateGenerationMoves) {
    seatCrew({"Ada", "Bo"});
    CrewRosterView& roster = openRoster("Ada");
    EXPECT_EQ(roster.row(paneOf("Bo"))->accessibleName().toStdString(), "Bo, worker, Claude Code, idle");
    // The agent now waits for the person; the crew model itself announces nothing of it.
    trackerOf(paneOf("Bo")).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow edit?"));
    QCoreApplication::processEvents();
    EXPECT_EQ(roster.row(paneOf("Bo"))->accessibleName().toStdString(), "Bo, worker, Claude Code, idle");
    const std::int64_t generation = model->agentStateGeneration();
    model->bumpAgentStateSoon();
    advance(std::chrono::milliseconds(100));
    ASSERT_GT(model->agentStateGeneration(), generation);
    ASSERT_TRUE(waitUntil([&] {
        return roster.row(paneOf("Bo")) &&
               roster.row(paneOf("Bo"))->accessibleName().toStdString() == "Bo, worker, Claude Code, needs input";
    }));
}

} // namespace
} // namespace kelvra::test
