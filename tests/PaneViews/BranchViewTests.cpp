// Branches read back from widget geometry, and divider drags and hovers driven by pointer events
// sent to the window.

#include <QTest>

#include "PaneAreaFixture.h"
#include "PaneViews/BranchView.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneNodeView.h"
#include "Panes/PaneDragController.h"
#include "TreeNotation.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

BranchView* rootBranch(const PaneTreeView& view) {
    return view.rootView() ? view.rootView()->branchView() : nullptr;
}

struct BranchLayoutRow {
    std::string name;
    std::string notation;
    QSize area;
    std::vector<QRect> children;
    std::vector<QRect> grips;
};

class BranchLayoutTest : public PaneAreaTest, public testing::WithParamInterface<BranchLayoutRow> {};

TEST_P(BranchLayoutTest, ChildrenAndDividersSitWhereTheWeightsPutThem) {
    const BranchLayoutRow& row = GetParam();
    show(row.notation, row.area);
    BranchView* branch = rootBranch(view());
    ASSERT_TRUE(branch);
    std::vector<QRect> children;
    for (const PaneNodeView* child : branch->childViews())
        children.push_back(child->geometry());
    EXPECT_EQ(children, row.children);
    std::vector<QRect> grips;
    for (const PaneDividerHandle* divider : branch->dividers())
        grips.push_back(divider->geometry());
    EXPECT_EQ(grips, row.grips);
}

INSTANTIATE_TEST_SUITE_P(
    BranchView, BranchLayoutTest,
    testing::Values(
        // 404 points less two 2-point dividers leave 400 for weights 1, 1 and 2; each 12-point grip
        // is centred on its 2-point gap.
        BranchLayoutRow{"WeightsOneOneTwo",
                        "h(A 1, B 1, C 2)",
                        {404, 300},
                        {{0, 0, 100, 300}, {102, 0, 100, 300}, {204, 0, 200, 300}},
                        {{95, 0, 12, 300}, {197, 0, 12, 300}}},
        BranchLayoutRow{"StackedHalves",
                        "v(A, B)",
                        {400, 602},
                        {{0, 0, 400, 300}, {0, 302, 400, 300}},
                        {{0, 295, 400, 12}}},
        BranchLayoutRow{"ShorterThanItsDividers",
                        "h(A, B, C)",
                        {3, 300},
                        {{0, 0, 0, 300}, {2, 0, 0, 300}, {4, 0, 0, 300}},
                        {{-5, 0, 12, 300}, {-3, 0, 12, 300}}},
        BranchLayoutRow{
            "ZeroWeights", "h(A 0, B 0)", {400, 300}, {{0, 0, 0, 300}, {2, 0, 0, 300}}, {{-5, 0, 12, 300}}}),
    [](const auto& row) { return row.param.name; });

// One pointer step of a divider drag: a move by dx from the press (Ctrl held or not), and the
// tree shown after it.
struct DragStep {
    int dx;
    bool ctrl;
    std::string tree;
};

struct DividerDragRow {
    std::string name;
    std::string notation;
    std::vector<DragStep> steps;
    bool doubleClick = false;
    std::string after; // the tree after the release
    bool saves;
};

class DividerDragTest : public PaneAreaTest, public testing::WithParamInterface<DividerDragRow> {};

// The first divider of the root branch when it lays its children side by side; the top row's
// when it stacks rows.
PaneDividerHandle* firstDivider(const PaneTreeView& view) {
    BranchView* branch = rootBranch(view);
    if (branch->branch().axis == SplitAxis::vertical)
        branch = branch->childViews().front()->branchView();
    return branch->dividers().front();
}

TEST_P(DividerDragTest, FollowsThePointerFromTheStartTree) {
    const DividerDragRow& row = GetParam();
    show(row.notation);
    PaneDividerHandle* divider = firstDivider(view());
    const QPoint grip = windowPoint(divider, QPointF(divider->rect().center()));
    // Coming in with Ctrl held keeps the divider from restructuring the tree on hover.
    QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ControlModifier, grip);
    if (row.doubleClick) {
        QTest::mouseDClick(window(), Qt::LeftButton, {}, grip);
    } else {
        QTest::mousePress(window(), Qt::LeftButton, {}, grip);
        for (const DragStep& step : row.steps) {
            QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton,
                              step.ctrl ? Qt::ControlModifier : Qt::NoModifier, grip + QPoint(step.dx, 0));
            EXPECT_EQ(shownTree(), step.tree) << "after a move by " << step.dx;
            EXPECT_EQ(scheduler->pendingCount(), 0u) << "saved during the drag";
        }
        const int lastDx = row.steps.empty() ? 0 : row.steps.back().dx;
        QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + QPoint(lastDx, 0));
    }
    EXPECT_EQ(shownTree(), row.after);
    EXPECT_EQ(scheduler->pendingCount(), row.saves ? 1u : 0u);
    EXPECT_FALSE(view().dragController().isResizingDivider());
    QTest::mouseMove(window(), windowPoint({200, 100}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BranchView, DividerDragTest,
    testing::Values(
        DividerDragRow{"PlainClick", "h(A, B)", {}, false, "h(A 1, B 1)", false},
        DividerDragRow{
            "MoveUnderOnePoint", "h(A, B)", {{0, false, "h(A 1, B 1)"}}, false, "h(A 1, B 1)", false},
        DividerDragRow{"DoubleClick", "h(A, B)", {}, true, "h(A 1, B 1)", false},
        // 800 points share weight 2: 100 points move a quarter of a weight.
        DividerDragRow{"FollowsThePointer",
                       "h(A, B)",
                       {{40, false, "h(A 1.1, B 0.9)"}, {100, false, "h(A 1.25, B 0.75)"}},
                       false,
                       "h(A 1.25, B 0.75)",
                       true},
        // Past the 5% floor the branch shows the drag's start, then follows again back in range.
        DividerDragRow{"RefusedMoveShowsTheStart",
                       "h(A, B)",
                       {{100, false, "h(A 1.25, B 0.75)"},
                        {390, false, "h(A 1, B 1)"},
                        {-100, false, "h(A 0.75, B 1.25)"}},
                       false,
                       "h(A 0.75, B 1.25)",
                       true},
        // Ctrl moves the aligned divider of the lower row too; letting go moves the top one alone.
        DividerDragRow{"CtrlSwitchesToAlignedAndBack",
                       "v(h(A, B), h(C, D))",
                       {{100, false, "v(h(A 1.25, B 0.75) 1, h(C 1, D 1) 1)"},
                        {120, true, "v(h(A 1.3, B 0.7) 1, h(C 1.3, D 0.7) 1)"},
                        {100, false, "v(h(A 1.25, B 0.75) 1, h(C 1, D 1) 1)"}},
                       false,
                       "v(h(A 1.25, B 0.75) 1, h(C 1, D 1) 1)",
                       true}),
    [](const auto& row) { return row.param.name; });

struct DividerGlowRow {
    std::string name;
    std::string notation;
    bool sideBySide;
};

class DividerGlowTest : public PaneAreaTest, public testing::WithParamInterface<DividerGlowRow> {};

// While dragged, the line is lit with the accent over its whole length and a glow fades out on
// either side of it; at rest again the hidden divider leaves the cards' gap as it was.
TEST_P(DividerGlowTest, DraggedLineGlowsAlongItsWholeLength) {
    const DividerGlowRow& row = GetParam();
    show(row.notation);
    PaneDividerHandle* divider = rootBranch(view())->dividers().front();
    const QPointF centre = QPointF(divider->rect().center()) + QPointF(0.5, 0.5);
    const QPoint grip = windowPoint(divider, centre);
    const QPoint step = row.sideBySide ? QPoint(40, 0) : QPoint(0, 40);
    QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ControlModifier, grip);
    QTest::mousePress(window(), Qt::LeftButton, {}, grip);
    QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::NoModifier, grip + step);
    settle();
    const QImage dragged = picture();
    QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + step);
    QTest::mouseMove(window(), windowPoint({1, 1}));
    settle();
    // The divider stays where the drag left it.
    const QImage resting = picture();
    const Color accent = PaneDividerHandle::highlightLineColor(app->theme());
    const int length = row.sideBySide ? divider->height() : divider->width();
    const auto at = [&](int along, int across) {
        const QPoint local = row.sideBySide ? QPoint(int(centre.x()) + across, along)
                                            : QPoint(along, int(centre.y()) + across);
        return divider->mapTo(&view(), local);
    };
    for (const int along : {1, length / 3, length - 2}) {
        const QPoint line = at(along, 0);
        EXPECT_NEAR(dragged.pixelColor(line).blueF(),
                    accent.blue * accent.opacity + resting.pixelColor(line).blueF() * (1 - accent.opacity), 0.08)
            << "along " << along;
        // Three points off the line the glow is faint, yet there; six points off there is none.
        EXPECT_NE(dragged.pixel(at(along, 3)), resting.pixel(at(along, 3))) << "along " << along;
        EXPECT_NE(dragged.pixel(at(along, -3)), resting.pixel(at(along, -3))) << "along " << along;
        EXPECT_EQ(dragged.pixel(at(along, 6)), resting.pixel(at(along, 6))) << "along " << along;
    }
}

INSTANTIATE_TEST_SUITE_P(BranchView, DividerGlowTest,
                         testing::Values(DividerGlowRow{"SideBySide", "h(A, B)", true},
                                         DividerGlowRow{"Stacked", "v(A, B)", false}),
                         [](const auto& row) { return row.param.name; });

TEST_F(PaneAreaTest, DividerDragStopsChangingTheTreeOncePanesChange) {
    show("h(A, B)");
    PaneDividerHandle* divider = firstDivider(view());
    const QPoint grip = windowPoint(divider, QPointF(divider->rect().center()));
    QTest::mouseMove(window(), grip);
    QTest::mousePress(window(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(window(), grip + QPoint(100, 0));
    ASSERT_EQ(shownTree(), "h(A 1.25, B 0.75)");
    // The model opens a pane meanwhile; the drag must not put the start tree back.
    workspace->setPaneTree(
        workspace->paneTree().splitting(B, SplitDirection::down, {C, PaneKind::terminal, {}}));
    const std::string opened = shownTree();
    QTest::mouseMove(window(), grip + QPoint(60, 0));
    EXPECT_EQ(shownTree(), opened);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + QPoint(60, 0));
    EXPECT_EQ(shownTree(), opened);
    EXPECT_FALSE(view().dragController().isResizingDivider());
    EXPECT_EQ(scheduler->pendingCount(), 1u);
    QTest::mouseMove(window(), windowPoint({200, 100}));
}

enum class HoverCondition { none, paneDrag, dividerDrag, ctrlHeld };

struct HoverRow {
    std::string name;
    std::string notation;
    HoverCondition condition;
    bool relayout;
};

class DividerHoverTest : public PaneAreaTest, public testing::WithParamInterface<HoverRow> {};

TEST_P(DividerHoverTest, RelaysOutOnlyWhenTheDividerQualifiesAndNothingElseIsGoingOn) {
    const HoverRow& row = GetParam();
    show(row.notation);
    const std::string before = shownTree();
    PaneDragController& controller = view().dragController();
    if (row.condition == HoverCondition::paneDrag)
        controller.begin({A, PaneKind::terminal, {}}, "Terminal", workspace->paneTree(), {10, 10});
    if (row.condition == HoverCondition::dividerDrag)
        controller.setResizingDivider(true);
    const QImage resting = picture();
    PaneDividerHandle* divider = firstDivider(view());
    const QPoint centre = divider->mapTo(&view(), divider->rect().center());
    const Qt::KeyboardModifiers modifiers =
        row.condition == HoverCondition::ctrlHeld ? Qt::ControlModifier : Qt::NoModifier;
    QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, modifiers, windowPoint(QPointF(centre)));

    if (row.relayout) {
        EXPECT_NE(shownTree(), before);
        EXPECT_EQ(scheduler->pendingCount(), 1u);
    } else {
        EXPECT_EQ(shownTree(), before);
        EXPECT_EQ(scheduler->pendingCount(), 0u);
        // Highlighted, with the resize cursor of a side-by-side divider (on top of a pane drag's).
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
        settle();
        const QColor lit = picture().pixelColor(centre);
        EXPECT_NE(lit, resting.pixelColor(centre));
        const Color accent = PaneDividerHandle::highlightLineColor(app->theme());
        EXPECT_NEAR(lit.blueF(),
                    accent.blue * accent.opacity + resting.pixelColor(centre).blueF() * (1 - accent.opacity),
                    0.05);
    }
    QTest::mouseMove(window(), windowPoint({200, 100}));
    controller.reset();
    controller.setResizingDivider(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BranchView, DividerHoverTest,
    testing::Values(HoverRow{"Qualifies", "h(v(A, B), v(C, D))", HoverCondition::none, true},
                    HoverRow{"BetweenTwoLeaves", "h(A, B)", HoverCondition::none, false},
                    HoverRow{"DuringPaneDrag", "h(v(A, B), v(C, D))", HoverCondition::paneDrag, false},
                    HoverRow{"DuringDividerDrag", "h(v(A, B), v(C, D))", HoverCondition::dividerDrag, false},
                    HoverRow{"CtrlHeld", "h(v(A, B), v(C, D))", HoverCondition::ctrlHeld, false}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra::test
