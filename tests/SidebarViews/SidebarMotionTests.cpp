// The sidebar's motion on the manual animation clock: rows sliding, fading in and out, the count's
// digit roll, the what's-new card coming and going, the active card's change, the header's "+" and
// marks, and the drop line, each caught half-way and at rest; and pictures of them half-way.
#include "SidebarRowsFixture.h"

#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/Presence.h"
#include "SidebarViews/AwaitingDot.h"
#include "SidebarViews/DropLine.h"
#include "SidebarViews/SidebarCountRoll.h"
#include "SidebarViews/SidebarMotionEffect.h"
#include "SidebarViews/SidebarRowMotion.h"
#include "SidebarViews/WhatsNewCard.h"
#include "Workspaces/WorkspaceGroupingLogic.h"

#include <QDir>
#include <QMimeData>
#include <QPointer>

#include "support/ManualAnimationClock.h"

namespace kelvra {
namespace {

using Item = WorkspaceSidebarDrag::Item;

bool strictlyBetween(double value, double low, double high) { return value > low && value < high; }

class SidebarMotion : public test::SidebarPanelTest {
protected:
    // Long enough for every spring of the sidebar to come to rest.
    void settle() { clock.advance(3000); }
    void move(char letter, int delta) {
        const auto moved = WorkspaceGroupingLogic::move(model->groupingEntries(), test::workspaceID(letter), delta);
        ASSERT_TRUE(moved);
        model->applyGrouping(*moved);
    }
    void dragOver(QWidget* row, int y) {
        QMimeData data;
        data.setText(panel->drag().start(Item::workspace(test::workspaceID('C')))->text());
        QDragEnterEvent enter(QPoint(40, y), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(row, &enter);
        QDragMoveEvent moving(QPoint(40, y), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(row, &moving);
    }

    // The panel on screen with its rows laid out, as a user first sees it.
    void showLaidOut() {
        showPanel();
        QCoreApplication::processEvents();
    }

    test::ManualAnimationClock clock;
};

TEST_F(SidebarMotion, AMovedRowSlidesFromItsOldPlaceWhileItsRealPlaceIsAlreadyNew) {
    setUp("A B C");
    showLaidOut();
    const int top = card('B')->y();
    const int bottom = card('C')->y();
    move('C', -1);
    EXPECT_EQ(card('C')->y(), top) << "drops and clicks meet the row where it is going";
    EXPECT_EQ(card('B')->y(), bottom);

    clock.advance(90);
    const auto* rising = SidebarRowMotion::find(card('C'));
    const auto* sinking = SidebarRowMotion::find(card('B'));
    ASSERT_TRUE(rising && sinking);
    EXPECT_TRUE(strictlyBetween(rising->offset().y(), 0, bottom - top)) << rising->offset().y();
    EXPECT_TRUE(strictlyBetween(sinking->offset().y(), top - bottom, 0)) << sinking->offset().y();
    EXPECT_TRUE(dynamic_cast<SidebarMotionEffect*>(card('C')->graphicsEffect()));
    EXPECT_EQ(SidebarRowMotion::find(card('A')), nullptr) << "a row that stays does not move";

    settle();
    EXPECT_EQ(rising->offset(), QPointF());
    EXPECT_EQ(card('C')->graphicsEffect(), nullptr) << "a row at rest paints as itself";
    EXPECT_EQ(card('B')->graphicsEffect(), nullptr);
}

TEST_F(SidebarMotion, AClosedRowFadesOutWhereItStoodAndANewOneFadesIn) {
    setUp("A B C");
    showLaidOut();
    QPointer<WorkspaceCard> closing = card('B');
    const QRect stood = closing->geometry();
    model->closeTab(1);
    EXPECT_EQ(card('B'), nullptr) << "the panel forgets it at once";
    clock.advance(90);
    ASSERT_TRUE(closing);
    EXPECT_TRUE(closing->isVisible());
    EXPECT_EQ(closing->geometry(), stood);
    EXPECT_TRUE(closing->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a leaving row takes no clicks";
    EXPECT_TRUE(strictlyBetween(SidebarRowMotion::find(closing)->opacity(), 0, 1));
    EXPECT_GT(SidebarRowMotion::find(card('C'))->offset().y(), 0) << "the row below slides up";

    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing) << "gone once faded";

    setUp("D");
    clock.advance(60);
    ASSERT_TRUE(SidebarRowMotion::find(card('D')));
    EXPECT_TRUE(strictlyBetween(SidebarRowMotion::find(card('D'))->opacity(), 0, 1));
    settle();
    EXPECT_EQ(card('D')->graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(SidebarRowMotion::find(card('D'))->opacity(), 1);
}

TEST_F(SidebarMotion, FoldingAGroupFadesItsCardsAndTheRowsBelowFollow) {
    setUp("A:G B:G C");
    showLaidOut();
    QPointer<WorkspaceCard> member = card('B');
    model->toggleGroupCollapsed(test::groupID('G'));
    clock.advance(90);
    ASSERT_TRUE(member);
    EXPECT_TRUE(SidebarRowMotion::find(member)->isLeaving());
    EXPECT_GT(SidebarRowMotion::find(card('C'))->offset().y(), 0);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(member);
}

TEST(SidebarCountRoll, OnlyChangedPlacesRoll) {
    struct Case {
        QString from, to;
        std::vector<bool> places;
    };
    for (const Case& c : {Case{"12", "13", {true, false}}, Case{"9", "10", {true, true}},
                          Case{"10", "9", {true, true}}, Case{"7", "7", {false}}, Case{"199", "200", {true, true, true}},
                          Case{"105", "115", {false, true, false}}})
        EXPECT_EQ(SidebarCountRoll::rollingPlaces(c.from, c.to), c.places)
            << c.from.toStdString() << " to " << c.to.toStdString();
}

TEST_F(SidebarMotion, TheCountRollsItsDigitsAndRestsOnTheNewNumber) {
    setUp("A B C");
    showLaidOut();
    SidebarCountRoll* count = panel->countRoll();
    const QImage three = count->grab().toImage();
    setUp("D");
    EXPECT_EQ(panel->countText(), "4");
    clock.advance(60);
    EXPECT_TRUE(count->isRolling());
    EXPECT_EQ(count->previousText(), "3");
    EXPECT_TRUE(strictlyBetween(count->rollAmount(), 0, 1)) << count->rollAmount();
    const QImage halfway = count->grab().toImage();
    EXPECT_NE(halfway, three);

    settle();
    EXPECT_FALSE(count->isRolling());
    EXPECT_EQ(count->text(), "4");
    const QImage four = count->grab().toImage();
    EXPECT_NE(four, halfway) << "at rest the old digit is gone";
    EXPECT_NE(four, three);
}

ReleaseNote motionNote(const QString& version) {
    ReleaseNote note;
    note.version = version;
    note.title = "Workspaces you can fold";
    note.summary = "Groups fold into one row and show when their agents wait.";
    return note;
}

TEST_F(SidebarMotion, TheWhatsNewCardLeavesDownwardAndComesBackAfterAReset) {
    model->setReleaseNotesSource([] { return QString("1.4"); }, [] { return std::vector{motionNote("1.4.0")}; });
    showLaidOut();
    WhatsNewCard* shown = panel->whatsNewCard();
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->presence(), 1) << "it is simply there when the sidebar first shows";
    EXPECT_EQ(shown->graphicsEffect(), nullptr);

    hover(shown, true);
    shown->dismissButton()->click();
    EXPECT_EQ(panel->whatsNewCard(), nullptr);
    QPointer<WhatsNewCard> leaving = panel->leavingWhatsNewCard();
    ASSERT_EQ(leaving, shown);
    clock.advance(80);
    auto* motion = dynamic_cast<SidebarMotionEffect*>(leaving->graphicsEffect());
    ASSERT_TRUE(motion);
    EXPECT_TRUE(strictlyBetween(motion->opacity(), 0, 1));
    EXPECT_TRUE(strictlyBetween(motion->scale(), WhatsNewCard::enteringScale, 1)) << motion->scale();
    EXPECT_GT(motion->offset().y(), 0) << "it moves toward its bottom edge";
    EXPECT_EQ(motion->offset().x(), 0);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(leaving);

    AppSettings settings = model->settings();
    settings.whatsNewSeenVersion.reset();
    model->setSettings(settings);
    WhatsNewCard* back = panel->whatsNewCard();
    ASSERT_TRUE(back);
    clock.advance(40);
    EXPECT_TRUE(strictlyBetween(back->presence(), 0, 1)) << back->presence();
    settle();
    EXPECT_DOUBLE_EQ(back->presence(), 1);
    EXPECT_EQ(back->graphicsEffect(), nullptr);
    EXPECT_TRUE(back->isVisible());
}

TEST_F(SidebarMotion, AnActiveChangeMovesBothCardsLooksWithTheStructuralSpring) {
    setUp("A B");
    showLaidOut();
    model->activateTab(1);
    EXPECT_TRUE(card('B')->isActive());
    clock.advance(60);
    EXPECT_TRUE(strictlyBetween(card('A')->backgroundOpacity(), 0, 0.08)) << card('A')->backgroundOpacity();
    EXPECT_TRUE(strictlyBetween(card('B')->backgroundOpacity(), 0, 0.08)) << card('B')->backgroundOpacity();
    EXPECT_TRUE(strictlyBetween(card('B')->titleOpacity(), 0.74, 1)) << card('B')->titleOpacity();
    settle();
    EXPECT_DOUBLE_EQ(card('A')->backgroundOpacity(), 0);
    EXPECT_DOUBLE_EQ(card('A')->titleOpacity(), 0.74);
    EXPECT_DOUBLE_EQ(card('B')->backgroundOpacity(), 0.08);
    EXPECT_DOUBLE_EQ(card('B')->titleOpacity(), 1);
}

TEST_F(SidebarMotion, TheHeadersPlusAndMarkFadeInAndOut) {
    setUp("A:G B:G C");
    showLaidOut();
    WorkspaceGroupHeader* group = header('G');
    hover(group, true);
    clock.advance(50);
    ASSERT_TRUE(group->newWorkspaceButton()->isVisible());
    EXPECT_TRUE(strictlyBetween(Presence::of(group->newWorkspaceButton())->opacity(), 0, 1));
    hover(group, false);
    clock.advance(50);
    EXPECT_TRUE(group->newWorkspaceButton()->isVisible()) << "it fades out rather than vanishing";
    settle();
    EXPECT_FALSE(group->newWorkspaceButton()->isVisible());

    makeWaiting('A');
    model->toggleGroupCollapsed(test::groupID('G'));
    bumpAgentState();
    clock.advance(50);
    ASSERT_EQ(header('G')->statusMark(), WorkspaceGroupHeader::StatusMark::waiting);
    ASSERT_TRUE(header('G')->awaitingDot()->isVisible());
    EXPECT_TRUE(strictlyBetween(Presence::of(header('G')->awaitingDot())->opacity(), 0, 1));
    settle();
    EXPECT_DOUBLE_EQ(Presence::of(header('G')->awaitingDot())->opacity(), 1);
    EXPECT_EQ(header('G')->awaitingDot()->graphicsEffect(), nullptr);
}

TEST_F(SidebarMotion, TheDropLineFadesOutWhereItWasWhileTheNextFadesIn) {
    setUp("A B C");
    showLaidOut();
    dragOver(card('A'), 4);
    clock.advance(40);
    DropLine* first = panel->dropLine();
    ASSERT_TRUE(first->isVisible());
    EXPECT_TRUE(strictlyBetween(Presence::of(first)->opacity(), 0, 1));
    settle();
    EXPECT_DOUBLE_EQ(Presence::of(first)->opacity(), 1);

    dragOver(card('B'), 4);
    clock.advance(40);
    DropLine* second = panel->dropLine();
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->isVisible()) << "the old line fades where it was";
    EXPECT_TRUE(strictlyBetween(Presence::of(first)->opacity(), 0, 1));
    EXPECT_TRUE(strictlyBetween(Presence::of(second)->opacity(), 0, 1));
    EXPECT_GT(second->y(), first->y());
    settle();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    QDragLeaveEvent leaving;
    QApplication::sendEvent(card('B'), &leaving);
    clock.advance(40);
    EXPECT_TRUE(second->isVisible());
    settle();
    EXPECT_FALSE(second->isVisible());
}

// Pictures half-way through a move, a fold, a roll, the what's-new card's entry and a drop line.
TEST_F(SidebarMotion, PicturesHalfWayInTwoThemes) {
    QDir().mkpath(KELVRA_VIEW_PICTURES);
    for (const char* themeName : {"Dark", "Light"}) {
        panel.reset();
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        model->setReleaseNotesSource([] { return QString("1.4"); }, [] { return std::vector{motionNote("1.4.0")}; });
        model->setTheme(Theme::named(themeName));
        AppSettings seen = model->settings();
        seen.whatsNewSeenVersion = "1.4.0";
        model->setSettings(seen);
        setUp("A:G B:G C D E");
        showPanel(260);
        clock.advance(10);
        move('E', -1);
        model->toggleGroupCollapsed(test::groupID('G'));
        model->activateTab(3);
        AppSettings reset = model->settings();
        reset.whatsNewSeenVersion.reset();
        model->setSettings(reset);
        dragOver(card('D'), 4);
        clock.advance(70);
        const QImage picture = panel->grab().toImage();
        const QString path = QString(KELVRA_VIEW_PICTURES) + "/sidebar-motion-" + themeName + ".png";
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        settle();
    }
}

} // namespace
} // namespace kelvra
