#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "Panes/PaneDragController.h"
#include "TreeNotation.h"

namespace kelvra {
namespace {

using test::letterId;
using test::A;
using test::B;
using test::C;
using test::tree;
using D = SplitDirection;
using Target = PaneDragController::DropTarget;


PaneLeaf leafOf(const PaneNode& node, const Uuid& id) {
    return *node.leaf(id);
}

// Moves the pointer to a point in grid coordinates; the card reports it in its own coordinates.
void pointAt(PaneDragController& controller, PanePoint grid) {
    const PaneRect card = *controller.frame(controller.drag()->paneId);
    controller.update({grid.x - card.x, grid.y - card.y});
}

bool dragCursorShown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::ClosedHandCursor;
}

struct TargetCase {
    std::string name;
    std::string tree;
    PaneSize grid;
    char dragged;
    std::vector<PanePoint> pointer; // grid points, in order; the target after the last one counts
    std::optional<Target> target;
    std::optional<PaneRect> highlight;
};

class DragTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(DragTarget, FollowsPointer) {
    const TargetCase& row = GetParam();
    const PaneNode node = tree(row.tree);
    PaneDragController controller;
    controller.setGridSize(row.grid);
    controller.begin(leafOf(node, letterId(row.dragged)), "Terminal", node, {10, 10});
    ASSERT_TRUE(controller.drag());
    for (PanePoint p : row.pointer)
        pointAt(controller, p);
    EXPECT_EQ(controller.target(), row.target);
    if (row.target) {
        EXPECT_EQ(controller.highlightRect(*row.target), row.highlight);
    }
    const PanePoint last = row.pointer.back();
    EXPECT_EQ(controller.ghost()->location(), last);
    controller.reset();
}

// h(A, B) in 802 × 600: cards A (6, 6, 388, 588) and B (408, 6, 388, 588).
// h(A, B, C) in 1204 × 600: cards A (6…394), B (408…796), C (810…1198), with 14-point gaps.
INSTANTIATE_TEST_SUITE_P(
    Rows, DragTarget,
    testing::Values(
        TargetCase{"SideWhereItAlreadySitsOffersSwap",
                   "h(A, B)",
                   {802, 600},
                   'A',
                   {{420, 300}},
                   Target::pane(B, PaneDropZone::center()),
                   PaneRect{408, 6, 388, 588}},
        TargetCase{"FarSideOfNeighbour",
                   "h(A, B)",
                   {802, 600},
                   'A',
                   {{780, 300}},
                   Target::pane(B, PaneDropZone::edge(D::right)),
                   PaneRect{602, 6, 194, 588}},
        TargetCase{"EdgeBandReachesSixteenIn",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{10, 300}},
                   Target::workspaceEdge(D::left),
                   PaneRect{6, 6, 388, 588}},
        TargetCase{"PastEdgeBandHitsPane",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{20, 300}},
                   Target::pane(A, PaneDropZone::edge(D::left)),
                   PaneRect{6, 6, 194, 588}},
        TargetCase{"ChosenEdgeHoldsToTwentyTwo",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{10, 300}, {20, 300}},
                   Target::workspaceEdge(D::left),
                   PaneRect{6, 6, 388, 588}},
        TargetCase{"ChosenEdgeLetsGoPastTwentyTwo",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{10, 300}, {23, 300}},
                   Target::pane(A, PaneDropZone::edge(D::left)),
                   PaneRect{6, 6, 194, 588}},
        TargetCase{"EdgeBandReachesOutside",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{-20, 300}},
                   Target::workspaceEdge(D::left),
                   PaneRect{6, 6, 388, 588}},
        TargetCase{
            "FarOutsideTargetsNothing", "h(A, B)", {802, 600}, 'B', {{-30, 300}}, std::nullopt, std::nullopt},
        TargetCase{"NearerEdgeWinsInCorner",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{5, 3}},
                   Target::workspaceEdge(D::up),
                   PaneRect{6, 6, 790, 287}},
        TargetCase{"CornerTieGoesToLeft",
                   "h(A, B)",
                   {802, 600},
                   'B',
                   {{5, 5}},
                   Target::workspaceEdge(D::left),
                   PaneRect{6, 6, 388, 588}},
        TargetCase{"OwnCardFarFromOthersTargetsNothing",
                   "h(A, B)",
                   {802, 600},
                   'A',
                   {{780, 300}, {100, 300}},
                   std::nullopt,
                   std::nullopt},
        TargetCase{"GapGoesToNearerCard",
                   "h(A, B, C)",
                   {1204, 600},
                   'C',
                   {{399, 300}},
                   Target::pane(A, PaneDropZone::edge(D::right)),
                   PaneRect{200, 6, 194, 588}},
        TargetCase{"GapNearerToLaterCard",
                   "h(A, B, C)",
                   {1204, 600},
                   'C',
                   {{404, 300}},
                   Target::pane(B, PaneDropZone::edge(D::left)),
                   PaneRect{408, 6, 194, 588}},
        TargetCase{"GapTieGoesToEarlierPane",
                   "h(A, B, C)",
                   {1204, 600},
                   'C',
                   {{401, 300}},
                   Target::pane(A, PaneDropZone::edge(D::right)),
                   PaneRect{200, 6, 194, 588}}),
    [](const testing::TestParamInfo<TargetCase>& row) { return row.param.name; });

TEST(PaneDragController, OffersOnlyEdgesThatChangeTheLayout) {
    const PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.setGridSize({802, 600});
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    const std::map<D, PaneRect> expected = {
        {D::right, {408, 6, 388, 588}},
        {D::up, {6, 6, 790, 287}},
        {D::down, {6, 307, 790, 287}},
    };
    EXPECT_EQ(controller.edgeDocks(), expected);
    EXPECT_EQ(controller.frame(B), (PaneRect{408, 6, 388, 588}));
    EXPECT_EQ(controller.ghost()->location(), (PanePoint{6, 6}));
    controller.reset();
}

TEST(PaneDragController, EndGivesDropAndRestoresCursor) {
    const PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.setGridSize({802, 600});
    controller.begin(leafOf(node, A), "Build", node, {30, 8});
    EXPECT_TRUE(dragCursorShown());
    EXPECT_EQ(controller.drag()->title, "Build");
    pointAt(controller, {780, 300});

    const auto result = controller.end();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->paneId, A);
    EXPECT_EQ(result->target, Target::pane(B, PaneDropZone::edge(D::right)));
    EXPECT_FALSE(controller.drag());
    EXPECT_FALSE(controller.target());
    EXPECT_FALSE(controller.tree());
    EXPECT_FALSE(controller.frame(A));
    EXPECT_TRUE(controller.edgeDocks().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(controller.gridSize(), (PaneSize{802, 600}));
}

TEST(PaneDragController, EndWithoutTargetGivesNothingAndRestoresCursor) {
    const PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.setGridSize({802, 600});
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    pointAt(controller, {100, 300});
    EXPECT_FALSE(controller.end());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PaneDragController, NothingStartsWithoutSizeOrPane) {
    const PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    EXPECT_FALSE(controller.drag());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    controller.setGridSize({802, 600});
    controller.begin(PaneLeaf{C, PaneKind::terminal, std::nullopt}, "Terminal", node, {0, 0});
    EXPECT_FALSE(controller.drag());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    controller.update({10, 10});
    EXPECT_FALSE(controller.end());
}

TEST(PaneDragController, LonePaneHasNowhereToGo) {
    const PaneNode node = tree("A");
    PaneDragController controller;
    controller.setGridSize({800, 600});
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    EXPECT_TRUE(controller.edgeDocks().empty());
    for (PanePoint p : {PanePoint{2, 300}, PanePoint{400, 300}, PanePoint{798, 598}})
        pointAt(controller, p);
    EXPECT_FALSE(controller.end());
}

TEST(PaneDragController, SecondBeginKeepsCursorStackBalanced) {
    const PaneNode node = tree("h(A, B)");
    {
        PaneDragController controller;
        controller.setGridSize({802, 600});
        controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
        controller.begin(leafOf(node, B), "Terminal", node, {0, 0});
        EXPECT_EQ(controller.drag()->paneId, B);
        controller.reset();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
        EXPECT_TRUE(dragCursorShown());
    }
    // A controller that goes away mid-drag (its pane tab was closed) gives the cursor back too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PaneDragController, PublishesTargetOnlyWhenItChanges) {
    const PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.setGridSize({802, 600});
    int targetChanges = 0;
    int ghostMoves = 0;
    QObject::connect(&controller, &PaneDragController::targetChanged, [&] { ++targetChanges; });
    QObject::connect(controller.ghost(), &PaneDragGhost::locationChanged, [&] { ++ghostMoves; });
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    pointAt(controller, {700, 300});
    pointAt(controller, {705, 310});
    pointAt(controller, {710, 320});
    EXPECT_EQ(targetChanges, 1);
    pointAt(controller, {600, 300}); // B's centre
    EXPECT_EQ(targetChanges, 2);
    EXPECT_EQ(ghostMoves, 5);
    controller.reset();
    EXPECT_EQ(targetChanges, 3);
    EXPECT_EQ(controller.ghost()->location(), (PanePoint{600, 300}));
}

TEST(PaneDragController, DragKeepsTheTreeItBeganWith) {
    PaneNode node = tree("h(A, B)");
    PaneDragController controller;
    controller.setGridSize({802, 600});
    controller.begin(leafOf(node, A), "Terminal", node, {0, 0});
    node = node.splitting(B, D::down, PaneLeaf{C, PaneKind::terminal, std::nullopt});
    pointAt(controller, {780, 300});
    EXPECT_EQ(controller.target(), Target::pane(B, PaneDropZone::edge(D::right)));
    EXPECT_FALSE(controller.frame(C));
    controller.reset();
}

} // namespace
} // namespace kelvra
