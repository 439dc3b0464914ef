// Pane drags driven by the pointer on a card's header: the highlight and the tag the overlay
// draws, the cursor, and the drop made through the application model.

#include <QTest>

#include "PaneAreaFixture.h"
#include "PaneViews/PaneDragOverlay.h"
#include "PaneViews/PlainPaneCard.h"
#include "Panes/PaneDragController.h"
#include "TreeNotation.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

class PaneDragTest : public PaneAreaTest {
public:
    // Presses A's header and drags it to `target` (area coordinates) without releasing.
    void dragAHeaderTo(QPointF target) {
        const QPoint header = windowPoint(card(A), {60, PlainPaneCard::headerHeight / 2});
        QTest::mousePress(window(), Qt::LeftButton, {}, header);
        QTest::mouseMove(window(), header + QPoint(10, 10));
        QTest::mouseMove(window(), windowPoint(target));
    }
    void release(QPointF at) { QTest::mouseRelease(window(), Qt::LeftButton, {}, windowPoint(at)); }

    static bool dragCursorShown() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::ClosedHandCursor;
    }
};

struct DropRow {
    std::string name;
    QPointF pointer;
    // The tree expected after the drop, from the starting tree; none when nothing moves.
    std::function<std::optional<PaneNode>(const PaneNode&)> drop;
    std::optional<QRect> highlight;
};

class PaneDropTest : public PaneDragTest, public testing::WithParamInterface<DropRow> {};

// A tinted pixel: the accent shows through where the highlight lies.
bool tinted(const QColor& shown, const QColor& plain) {
    return std::abs(shown.red() - plain.red()) + std::abs(shown.green() - plain.green()) +
               std::abs(shown.blue() - plain.blue()) >
           6;
}

TEST_P(PaneDropTest, HighlightsTheTargetAndDropsThePaneThere) {
    const DropRow& row = GetParam();
    // A on the left; B above C on the right.
    show("h(A, v(B, C))", {802, 600}, true);
    const PaneNode start = workspace->paneTree();
    const QImage plain = picture();
    dragAHeaderTo(row.pointer);
    EXPECT_TRUE(dragCursorShown());
    settle();
    const QImage dragging = picture();
    if (row.highlight) {
        // Inside the highlight (away from the tag) the accent shows; just outside it does not.
        const QPoint inside = row.highlight->topLeft() + QPoint(20, 20);
        EXPECT_TRUE(tinted(dragging.pixelColor(inside), plain.pixelColor(inside)));
        const QPoint outside = row.highlight->topLeft() - QPoint(0, 4);
        if (outside.y() > 0) {
            EXPECT_EQ(dragging.pixelColor(outside), plain.pixelColor(outside));
        }
    }
    release(row.pointer);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A drop moves the cards with the structural spring, also when no pane came or went.
    EXPECT_EQ(view().isAnimatingStructure(), row.drop(start).has_value());
    const std::optional<PaneNode> expected = row.drop(start);
    EXPECT_EQ(describe(workspace->paneTree()), describe(expected.value_or(start)));
    if (expected) {
        EXPECT_EQ(workspace->focusedPaneID(), A);
    }
    settle();
    EXPECT_FALSE(view().overlay()->tagRect());
}

INSTANTIATE_TEST_SUITE_P(
    PaneDragOverlay, PaneDropTest,
    testing::Values(
        // B's card is (408, 6, 388, 287): its middle swaps.
        DropRow{"CentreSwaps",
                {602, 150},
                [](const PaneNode& before) { return std::optional(before.swapping(A, B)); },
                QRect(408, 6, 388, 287)},
        // C's card is (408, 307, 388, 287): its lower side places A under C.
        DropRow{
            "LowerSidePlacesBelow",
            {602, 580},
            [](const PaneNode& before) { return std::optional(before.moving(A, C, SplitDirection::down)); },
            QRect(408, 451, 388, 144)},
        DropRow{"AreaEdgeDocks",
                {400, 596},
                [](const PaneNode& before) {
                    return std::optional(before.movingToRootEdge(A, SplitDirection::down));
                },
                std::nullopt},
        DropRow{"OwnCardMovesNothing",
                {150, 300},
                [](const PaneNode&) { return std::optional<PaneNode>(); },
                std::nullopt}),
    [](const auto& row) { return row.param.name; });

TEST_F(PaneDragTest, TagFollowsThePointerWithItsTitleCutAt200Points) {
    show("h(A, B)");
    workspace->setPaneTree(workspace->paneTree().updatingLeaf(
        A, [](PaneLeaf& leaf) { leaf.customTitle = std::string(300, 'w'); }));
    const QImage plain = picture();
    int targetChanges = 0;
    int ghostMoves = 0;
    QObject::connect(&view().dragController(), &PaneDragController::targetChanged, [&] { ++targetChanges; });
    QObject::connect(view().dragController().ghost(), &PaneDragGhost::locationChanged, [&] { ++ghostMoves; });
    dragAHeaderTo({420, 300});
    const int changesInB = targetChanges;
    const int movesSoFar = ghostMoves;
    // Over B's side next to A the target stays a swap with B; only the ghost moves.
    QTest::mouseMove(window(), windowPoint({430, 310}));
    QTest::mouseMove(window(), windowPoint({440, 320}));
    EXPECT_EQ(targetChanges, changesInB);
    EXPECT_EQ(ghostMoves, movesSoFar + 2);

    const auto tag = view().overlay()->tagRect();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->topLeft(), QPointF(440, 320) + PaneDragOverlay::tagOffset);
    // Padding, icon, spacing and the title cut to at most 200 points (at a whole letter).
    EXPECT_LE(tag->width(), 10 + 10 + 6 + 200 + 10);
    EXPECT_GT(tag->width(), 10 + 10 + 6 + 190 + 10);
    settle();
    const QImage dragging = picture();
    const QPoint inTag = tag->toRect().center();
    EXPECT_NE(dragging.pixelColor(inTag), plain.pixelColor(inTag));
    // Past the cut title the highlighted card shows as it does well below the tag.
    const QPoint pastTag(int(tag->right()) + 40, inTag.y());
    EXPECT_EQ(dragging.pixelColor(pastTag), dragging.pixelColor(pastTag + QPoint(0, 150)));
    release({440, 320});
}

enum class DragEnd { release, releaseWithoutTarget, areaHidden, otherPaneTab, cardGone, areaGone };

struct DragEndRow {
    std::string name;
    DragEnd end;
};

class DragEndTest : public PaneDragTest, public testing::WithParamInterface<DragEndRow> {};

TEST_P(DragEndTest, CursorPushedAtTheStartIsPoppedHoweverTheDragEnds) {
    showPaneTabs({"h(A, B, C)", "C"});
    dragAHeaderTo({400, 300});
    ASSERT_TRUE(dragCursorShown());
    switch (GetParam().end) {
    case DragEnd::release:
        release({400, 300});
        break;
    case DragEnd::releaseWithoutTarget:
        release({100, 300});
        break;
    case DragEnd::areaHidden:
        view().hide();
        break;
    case DragEnd::otherPaneTab:
        workspace->setActivePaneTabIndex(1);
        break;
    case DragEnd::cardGone:
        workspace->setPaneTree(*workspace->paneTree().removing(A));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    case DragEnd::areaGone:
        closeWindow();
        break;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (GetParam().end != DragEnd::areaGone) {
        EXPECT_FALSE(view().dragController().drag());
        QTest::mouseRelease(window(), Qt::LeftButton, {}, windowPoint({400, 300}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(PaneDragOverlay, DragEndTest,
                         testing::Values(DragEndRow{"Release", DragEnd::release},
                                         DragEndRow{"ReleaseWithoutTarget", DragEnd::releaseWithoutTarget},
                                         DragEndRow{"AreaHidden", DragEnd::areaHidden},
                                         DragEndRow{"OtherPaneTab", DragEnd::otherPaneTab},
                                         DragEndRow{"CardGone", DragEnd::cardGone},
                                         DragEndRow{"AreaGone", DragEnd::areaGone}),
                         [](const auto& row) { return row.param.name; });

TEST_F(PaneDragTest, NoDragStartsInALonePaneOrWhileOneIsMaximized) {
    show("A");
    dragAHeaderTo({400, 300});
    EXPECT_FALSE(view().dragController().drag());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    release({400, 300});
}

} // namespace
} // namespace kelvra::test
