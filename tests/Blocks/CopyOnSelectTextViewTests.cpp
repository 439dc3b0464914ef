#include "Blocks/KeyMonitor.h"
#include "OutputTextHarness.h"
#include "Terminal/TerminalLinkOpener.h"
#include "support/QtWait.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace kelvra {
namespace {

using test::OutputTextHarness;

const std::vector<std::string> sample{"alpha beta gamma", "second line here", "third"};

// --- Granularity ----------------------------------------------------------------------------

struct GestureRow {
    const char* name;
    int clicks;
    qsizetype pressAt;
    std::optional<qsizetype> dragTo;
    const char* copied;
};

class SelectionGestureTest : public ::testing::TestWithParam<GestureRow> {};

TEST_P(SelectionGestureTest, SelectsAtTheClickGranularityAndCopiesOnRelease) {
    const GestureRow& row = GetParam();
    OutputTextHarness h;
    h.show(test::plainLines(sample));
    const QPointF start = h.pointOf(row.pressAt);
    h.multiClick(start, row.clicks);
    QPointF end = start;
    if (row.dragTo) {
        end = h.pointOf(*row.dragTo);
        h.drag(end);
    }
    h.release(end);
    ASSERT_FALSE(h.copies.empty());
    EXPECT_EQ(h.copies.back(), QString::fromUtf8(row.copied)); // each click of a multi-click copies
    EXPECT_FALSE(h.view->isSelecting());
    std::vector<bool> startsAndEnds;
    for (int i = 0; i < row.clicks; ++i)
        startsAndEnds.insert(startsAndEnds.end(), {true, false});
    EXPECT_EQ(h.tracking, startsAndEnds);
}

// Positions: "alpha beta gamma\nsecond line here\nthird"; 17 starts line 2, 34 line 3.
INSTANTIATE_TEST_SUITE_P(Clicks, SelectionGestureTest,
                         ::testing::Values(GestureRow{"CharacterDrag", 1, 2, 8, "pha be"},
                                           GestureRow{"CharacterDragBackwards", 1, 8, 2, "pha be"},
                                           GestureRow{"DoubleClickWord", 2, 7, std::nullopt, "beta"},
                                           GestureRow{"DoubleClickDragExtendsByWords", 2, 7, 19, "beta gamma\nsecond"},
                                           GestureRow{"TripleClickLineWithItsNewline", 3, 20, std::nullopt,
                                                      "second line here\n"},
                                           GestureRow{"TripleClickLastLineHasNoNewline", 3, 36, std::nullopt, "third"},
                                           GestureRow{"TripleClickDragExtendsByLines", 3, 3, 20,
                                                      "alpha beta gamma\nsecond line here\n"},
                                           GestureRow{"DragOverTwoWholeLines", 1, 0, 33,
                                                      "alpha beta gamma\nsecond line here"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Shift-click ----------------------------------------------------------------------------

struct ShiftRow {
    const char* name;
    int clicks;
    qsizetype clickAt;
    CopyOnSelectTextView::Range expected;
};

class ShiftClickTest : public ::testing::TestWithParam<ShiftRow> {};

TEST_P(ShiftClickTest, ExtendsFromTheFarEndOfTheSelection) {
    const ShiftRow& row = GetParam();
    OutputTextHarness h;
    h.show(test::plainLines({"0123456789 abcdefghij klmnopqrst uvwxyz0123"}));
    h.view->setSelectedRange({10, 10});
    h.multiClick(h.pointOf(row.clickAt), row.clicks, Qt::ShiftModifier);
    h.release(h.pointOf(row.clickAt));
    EXPECT_EQ(h.view->selectedRange(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShiftClickTest,
                         ::testing::Values(ShiftRow{"BeforeTheMiddleKeepsTheEnd", 1, 12, {12, 8}},
                                           ShiftRow{"AfterTheMiddleKeepsTheStart", 1, 30, {10, 20}},
                                           ShiftRow{"DoubleClickExtendsByAWord", 2, 30, {10, 22}}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Copying --------------------------------------------------------------------------------

TEST(CopyOnSelectTextView, CopiesExactlyWhatIsSelectedToTheRealClipboard) {
    OutputTextHarness h;
    h.show(test::plainLines({"first  ", "second", "third"}));
    h.view->onCopy = CopyOnSelectTextView().onCopy; // the clipboard writer
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));

    h.press(h.pointOf(3));
    h.release(h.pointOf(3));
    EXPECT_EQ(clipboard->text(), QStringLiteral("before")) << "a click without a drag copies nothing";
    EXPECT_EQ(h.interactionsEnded, 1);

    h.press(h.pointOf(0));
    h.drag(h.pointOf(14));
    h.release(h.pointOf(14));
    EXPECT_EQ(clipboard->text(), QStringLiteral("first  \nsecond")); // trailing spaces stay, no final newline
}

TEST(CopyOnSelectTextView, ALostReleaseEndsTheGestureOnTheSecondReleasedTick) {
    OutputTextHarness h;
    h.show(test::plainLines(sample));
    h.press(h.pointOf(0));
    h.drag(h.pointOf(5));
    h.buttonDown = false;
    h.view->dragTick();
    EXPECT_TRUE(h.view->isSelecting());
    EXPECT_TRUE(h.copies.empty());
    h.buttonDown = true; // seen down again: the count starts over
    h.view->dragTick();
    h.buttonDown = false;
    h.view->dragTick();
    EXPECT_TRUE(h.view->isSelecting());
    h.view->dragTick();
    EXPECT_FALSE(h.view->isSelecting());
    EXPECT_EQ(h.copies, std::vector<QString>{QStringLiteral("alpha")});
    EXPECT_EQ(h.tracking, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.interactionsEnded, 1);
}

// --- Auto-scroll ----------------------------------------------------------------------------

struct AutoscrollRow {
    const char* name;
    double pressY;       // from the visible top
    double pointerY;     // from the visible top, or from the visible bottom (below: positive)
    bool fromBottom;
    int startScroll;     // -1: scrolled to the end
    double expectedLines; // scroll per tick in line heights (negative: up)
};

class AutoscrollTest : public ::testing::TestWithParam<AutoscrollRow> {};

TEST_P(AutoscrollTest, ScrollsByTheDistancePastTheEdgeBetweenOneAndTwelveLines) {
    const AutoscrollRow& row = GetParam();
    OutputTextHarness h(120);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i)
        texts.push_back("line " + std::to_string(i));
    h.show(test::plainLines(texts));
    QScrollBar* bar = h.scrollArea->verticalScrollBar();
    bar->setValue(row.startScroll == -1 ? bar->maximum() : row.startScroll);
    const int before = bar->value();
    const double top = before; // the view's top is the content's top
    const double bottom = top + h.scrollArea->viewport()->height();

    h.press(QPointF(20, top + row.pressY));
    h.drag(QPointF(20, (row.fromBottom ? bottom : top) + row.pointerY));
    h.view->dragTick();
    const double lh = h.view->lineHeight();
    EXPECT_EQ(bar->value() - before, int(std::lround(row.expectedLines * lh))) << "line height " << lh;
    EXPECT_TRUE(h.view->isSelecting());
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoscrollTest,
                         ::testing::Values(AutoscrollRow{"TwoPointsAboveScrollsOneLine", 50, -2, false, 800, -1},
                                           AutoscrollRow{"FarAboveScrollsTwelveLines", 50, -400, false, 800, -12},
                                           AutoscrollRow{"TwoPointsBelowScrollsOneLineDown", 50, 2, true, 800, 1},
                                           AutoscrollRow{"SmallMovesNeverScroll", 1, 3, false, 800, 0},
                                           AutoscrollRow{"NothingAboveTheTop", 50, -50, false, 0, 0},
                                           AutoscrollRow{"NothingBelowTheEnd", 50, 50, true, -1, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Links ----------------------------------------------------------------------------------

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        TerminalLinkOpenerKey.write(&h.window, TerminalLinkOpener{[this](const QUrl& url, Qt::KeyboardModifiers m) {
            opened.emplace_back(url, m);
        }});
        h.show(test::plainLines({"see https://example.com/a now", "plain"}));
    }
    QPointF onLink() const { return h.pointOf(8); }

    std::vector<std::pair<QUrl, Qt::KeyboardModifiers>> opened;
    OutputTextHarness h;
};

TEST_F(LinkTest, CtrlHoverUnderlinesTheLinkAndReleasingCtrlRemovesItAtOnce) {
    QEnterEvent enter(onLink(), h.view->mapTo(&h.window, onLink()), h.view->mapToGlobal(onLink()));
    QApplication::sendEvent(h.view, &enter);
    h.hover(onLink(), Qt::ControlModifier);
    ASSERT_TRUE(h.view->hoveredLink());
    EXPECT_EQ(h.view->hoveredLink()->url, QUrl("https://example.com/a"));
    EXPECT_EQ(h.view->hoveredLink()->range, (CopyOnSelectTextView::Range{4, 21}));
    EXPECT_EQ(h.view->cursor().shape(), Qt::PointingHandCursor);

    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&h.window, &released);
    EXPECT_FALSE(h.view->hoveredLink());

    h.hover(h.pointOf(1), Qt::ControlModifier);
    EXPECT_FALSE(h.view->hoveredLink()) << "no link beside it";
}

TEST_F(LinkTest, CtrlClickOpensTheLinkWithTheModifiersAndLeavesTheSelection) {
    h.view->setSelectedRange({26, 3});
    h.press(onLink(), Qt::ControlModifier | Qt::ShiftModifier);
    h.release(onLink());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QUrl("https://example.com/a"));
    EXPECT_EQ(opened[0].second, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(h.view->selectedRange(), (CopyOnSelectTextView::Range{26, 3}));
    EXPECT_TRUE(h.copies.empty());
    EXPECT_TRUE(h.tracking.empty());
    EXPECT_EQ(h.interactionsEnded, 1);

    h.press(h.pointOf(1), Qt::ControlModifier); // beside the link: an ordinary selection
    EXPECT_TRUE(h.view->isSelecting());
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LinkTest, WhileAModalCardCapturesKeysNoHoverNoCursorChangeAndNoAutoscroll) {
    KeyMonitor card([](QKeyEvent*) { return false; });
    h.hover(onLink(), Qt::ControlModifier);
    EXPECT_FALSE(h.view->hoveredLink());
    EXPECT_EQ(h.view->cursor().shape(), Qt::IBeamCursor);

    std::vector<std::string> texts(100, "filler");
    h.lines = test::plainLines(texts);
    h.applyInputs();
    QScrollBar* bar = h.scrollArea->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 800; }));
    bar->setValue(400);
    h.press(QPointF(10, 430));
    h.drag(QPointF(10, 200));
    h.view->dragTick();
    EXPECT_EQ(bar->value(), 400);
}

// --- Menus ----------------------------------------------------------------------------------

class MenuRecorder final : public QWidget {
public:
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

TEST(CopyOnSelectTextView, OffersNoMenuOfItsOwnAndLeavesTheRightClickToItsBlock) {
    MenuRecorder block;
    auto* view = new CopyOnSelectTextView(&block);
    view->resize(100, 40);
    block.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &event);
    EXPECT_EQ(block.menus, 1);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &right);
    EXPECT_FALSE(view->isSelecting());
}

} // namespace
} // namespace kelvra
