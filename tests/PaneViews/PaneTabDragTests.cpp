// Reordering pane tabs by dragging their cells with the pointer, and the window drag guard
// behind the row of tabs.

#include <QAbstractButton>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "DesignSystem/WindowMovability.h"
#include "PaneTabStripFixture.h"
#include "PaneViews/PaneTabCell.h"
#include "PaneViews/PaneTabWindowDragGuard.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

// Five tabs of 100 points each (a strip of 536: 500 left after the new-tab button).
constexpr int stripOfFive = 536;

struct DragCase {
    std::string name;
    int source;
    int translation;
    // Where each cell is drawn while the pointer is held there, in the strip.
    std::vector<int> during;
    // The original indexes in their order after the drop.
    std::vector<int> after;
};

class TabDrag : public PaneTabStripTest, public testing::WithParamInterface<DragCase> {};

TEST_P(TabDrag, MovesTheTabAtTheDropOnly) {
    const DragCase& row = GetParam();
    show(5, stripOfFive);
    const std::vector<Uuid> before = order();
    app->activatePaneTab(2, workspace.get());
    const Uuid active = before[2];

    const QPoint start = cellCentre(row.source);
    press(start);
    dragTo(start, start + QPoint(row.translation, 0));
    settle();
    ASSERT_TRUE(strip().reorder());
    EXPECT_EQ(order(), before) << "the model changes only at the drop";
    std::vector<int> during;
    for (int i = 0; i < 5; ++i)
        during.push_back(cellX(i));
    EXPECT_EQ(during, row.during);

    release(start + QPoint(row.translation, 0));
    settle();
    EXPECT_FALSE(strip().reorder());
    std::vector<Uuid> expected;
    for (int i : row.after)
        expected.push_back(before[std::size_t(i)]);
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(workspace->activePaneTab()->id, active) << "the active tab stays active";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cellAt(i)->paneTabId(), expected[std::size_t(i)]);
        EXPECT_EQ(cellX(i), i * 100) << "every cell settles into its slot";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TabDrag,
    testing::Values(DragCase{"UnderHalfATabStays", 1, 49, {0, 149, 200, 300, 400}, {0, 1, 2, 3, 4}},
                    DragCase{"HalfATabIsAStep", 1, 50, {0, 150, 100, 300, 400}, {0, 2, 1, 3, 4}},
                    DragCase{"RoundsToTheNearestSlot", 1, 151, {0, 251, 100, 200, 400}, {0, 2, 3, 1, 4}},
                    DragCase{"HeldAtTheEndOfTheRow", 1, 1000, {0, 400, 100, 200, 300}, {0, 2, 3, 4, 1}},
                    DragCase{"HalfATabBack", 1, -50, {100, 50, 200, 300, 400}, {1, 0, 2, 3, 4}},
                    DragCase{"HeldAtTheStartOfTheRow", 1, -1000, {100, 0, 200, 300, 400}, {1, 0, 2, 3, 4}},
                    DragCase{"TheLastTabCannotGoFurther", 4, 30, {0, 100, 200, 300, 400}, {0, 1, 2, 3, 4}},
                    DragCase{"BackTwoSlots", 3, -200, {0, 200, 300, 100, 400}, {0, 3, 1, 2, 4}}),
    [](const auto& row) { return row.param.name; });

TEST_F(PaneTabStripTest, APressThatMovesUnderFivePointsIsAClick) {
    show(5, stripOfFive);
    const std::vector<Uuid> before = order();
    const QPoint start = cellCentre(3);
    press(start);
    moveTo(start + QPoint(3, 3));
    EXPECT_FALSE(strip().reorder());
    EXPECT_EQ(cellX(3), 300);
    release(start + QPoint(3, 3));
    EXPECT_EQ(workspace->activePaneTabIndex(), 3);
    EXPECT_EQ(order(), before);
}

TEST_F(PaneTabStripTest, ADragCancelledByTheWindowGoingAwayMovesNothing) {
    show(5, stripOfFive);
    const std::vector<Uuid> before = order();
    const QPoint start = cellCentre(1);
    press(start);
    dragTo(start, start + QPoint(220, 0));
    settle();
    ASSERT_TRUE(strip().reorder());
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(waitUntil([&] { return !windowWidget()->isActiveWindow(); }));
    settle();
    EXPECT_FALSE(strip().reorder());
    EXPECT_EQ(order(), before);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cellX(i), i * 100) << i;
}

TEST_F(PaneTabStripTest, ALoneTabCannotMove) {
    show(1, 600);
    const QPoint start = cellCentre(0);
    press(start);
    dragTo(start, start + QPoint(150, 0));
    settle();
    EXPECT_EQ(cellX(0), 0);
    release(start + QPoint(150, 0));
    EXPECT_EQ(workspace->paneTabs().size(), 1u);
}

TEST_F(PaneTabStripTest, ADragShowsTheRowWholeAndHoldsItsScroll) {
    show(10, 600);
    ASSERT_TRUE(strip().showsEdgeFades());
    QScrollBar* bar = strip().scrollRow()->horizontalScrollBar();
    const QPoint start = cellCentre(0);
    press(start);
    dragTo(start, start + QPoint(120, 0));
    settle();
    ASSERT_TRUE(strip().reorder());
    EXPECT_FALSE(strip().showsEdgeFades());
    // The dragged cell is drawn on the theme's background, above the cells it passes.
    EXPECT_EQ(cellAt(0), strip().scrollRow()->widget()->childAt(cellX(0) + 60, 5));

    app->activatePaneTab(9, workspace.get());
    settle();
    EXPECT_EQ(bar->value(), 0) << "no scrolling to the active tab during a drag";

    release(start + QPoint(120, 0));
    settle();
    EXPECT_TRUE(strip().showsEdgeFades());
}

// --- The window drag guard ---

class DragGuard : public PaneTabStripTest {
public:
    bool movable() const { return WindowMovability::isMovable(window()); }
    QPoint outside() const { return outsideStrip(); }
};

TEST_F(DragGuard, HoldsTheWindowWhileThePointerIsOverTheTabs) {
    show(3, 600);
    ASSERT_TRUE(movable());
    moveTo(cellCentre(1));
    EXPECT_FALSE(movable());
    EXPECT_TRUE(strip().dragGuard()->isHolding());
    // The new-tab button and the free space of the row are not covered.
    moveTo(strip().newTabButton()->mapTo(windowWidget(), QPoint(5, 5)));
    EXPECT_TRUE(movable());
    moveTo(cellCentre(2));
    EXPECT_FALSE(movable());
    moveTo(outside());
    EXPECT_TRUE(movable());
    EXPECT_FALSE(strip().dragGuard()->isHolding());
}

TEST_F(DragGuard, AWindowThatWasNotMovableStaysSo) {
    show(3, 600);
    WindowMovability::setMovable(window(), false);
    moveTo(cellCentre(0));
    EXPECT_FALSE(movable());
    moveTo(outside());
    EXPECT_FALSE(movable());
    EXPECT_FALSE(strip().dragGuard()->isHolding());
}

TEST_F(DragGuard, ReleasesWhenADraggedTabLeavesTheRow) {
    show(3, 600);
    const QPoint start = cellCentre(0);
    press(start);
    dragTo(start, start + QPoint(100, 0));
    EXPECT_FALSE(movable());
    moveTo(start + QPoint(100, 40));
    EXPECT_TRUE(movable());
    release(start + QPoint(100, 40));
}

TEST_F(DragGuard, ReleasesWhenTheStripIsHiddenReparentedOrDestroyed) {
    show(3, 600);
    moveTo(cellCentre(1));
    ASSERT_FALSE(movable());
    strip().hide();
    EXPECT_TRUE(movable());

    strip().show();
    QCursor::setPos(windowWidget()->mapToGlobal(cellCentre(1)));
    QCoreApplication::processEvents();
    ASSERT_FALSE(movable());
    QWidget elsewhere;
    strip().setParent(&elsewhere);
    EXPECT_TRUE(movable()) << "moved out of the window";

    rebuildStrip();
    moveTo(cellCentre(1));
    ASSERT_FALSE(movable());
    delete &strip();
    EXPECT_TRUE(movable());
}

TEST_F(DragGuard, AStripShownUnderThePointerHoldsAtOnce) {
    show(3, 600);
    strip().hide();
    QCursor::setPos(windowWidget()->mapToGlobal(cellCentre(1)));
    // The platform reports the pointer's arrival while the strip is still hidden.
    QCoreApplication::processEvents();
    ASSERT_TRUE(movable());
    strip().show();
    EXPECT_FALSE(movable());
    // (A move to where the pointer last was would be dropped as no move at all.)
    moveTo(outside() + QPoint(20, 0));
    EXPECT_TRUE(movable());
}

TEST_F(DragGuard, ClicksReachTheCells) {
    show(3, 600);
    moveTo(cellCentre(2));
    ASSERT_TRUE(strip().dragGuard()->isHolding());
    click(cellCentre(2));
    EXPECT_EQ(workspace->activePaneTabIndex(), 2);
    EXPECT_NE(windowWidget()->childAt(cellCentre(2)), strip().dragGuard());
}

// A frameless window's title row moved by the helper: a drag on free space moves it, the same drag
// on a tab does not.
TEST_F(DragGuard, TheTitleRowHelperMovesOnlyAMovableWindow) {
    show(3, 900);
    int moves = 0;
    auto* helper = new TitleRowWindowDrag(windowWidget());
    helper->setSystemMove([&moves](QWindow*) {
        ++moves;
        return true;
    });
    const QPoint free(800, 19);
    press(free);
    dragTo(free, free + QPoint(40, 0));
    release(free + QPoint(40, 0));
    EXPECT_EQ(moves, 1);

    const QPoint tab = cellCentre(1);
    press(tab);
    dragTo(tab, tab + QPoint(40, 0));
    release(tab + QPoint(40, 0));
    EXPECT_EQ(moves, 1) << "the guard held the window";
}

} // namespace
} // namespace kelvra::test
