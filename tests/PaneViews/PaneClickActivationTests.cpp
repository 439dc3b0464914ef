// Click activation through the real path: pointer and key events sent to the window reach the
// click router's filter first, then the widgets inside the cards (a terminal grid's mouse layer,
// a raw key capture, a text field).

#include <QLineEdit>
#include <QTest>

#include "Blocks/GridSelectionOverlay.h"
#include "Blocks/RawKeyCapture.h"
#include "PaneAreaFixture.h"
#include "PaneViews/PaneClickFocusActivator.h"
#include "PaneViews/PaneDragOverlay.h"
#include "PaneViews/PlainPaneCard.h"
#include "TreeNotation.h"

namespace kelvra::test {
namespace {

// Three panes side by side, each with a grid layer over the top of its content and a field at
// the bottom; C's middle holds a raw key capture. A grid layer also sits in the sidebar, outside
// every card.
class ClickActivationTest : public PaneAreaTest {
public:
    void SetUp() override {
        show("h(A, B, C)");
        for (const Uuid& pane : {A, B, C}) {
            QWidget* content = cardContent(pane);
            auto* grid = new GridSelectionOverlay({}, content);
            grid->setGeometry(0, 0, content->width(), 200);
            grid->show();
            m_grids[pane] = grid;
            auto* field = new QLineEdit(content);
            field->setGeometry(10, content->height() - 40, content->width() - 20, 30);
            activatesPaneOnClickFocus(field);
            field->show();
            m_fields[pane] = field;
        }
        QWidget* contentC = cardContent(C);
        m_capture = new RawKeyCapture({false, 0, [](QKeyEvent*) { return false; }, {}}, contentC);
        m_capture->setGeometry(0, 250, contentC->width(), 100);
        m_capture->show();
        m_outsideGrid = new GridSelectionOverlay({}, windowWidget());
        m_outsideGrid->setGeometry(0, 300, sidebarWidth, 100);
        m_outsideGrid->show();
        QWidget::setTabOrder(sidebarField, m_fields[B]);
        sidebarField->setFocus(Qt::OtherFocusReason);
    }

    QPoint where(const std::string& target) const {
        if (target == "gridA" || target == "gridB" || target == "gridC")
            return centreOf(m_grids.at(letterId(target.back())));
        if (target == "fieldB")
            return centreOf(m_fields.at(B));
        if (target == "captureC")
            return centreOf(m_capture);
        if (target == "headerB")
            return windowPoint(card(B), {80, PlainPaneCard::headerHeight / 2});
        if (target == "sidebarGrid")
            return centreOf(m_outsideGrid);
        ADD_FAILURE() << "no target " << target;
        return {};
    }

    QWidget* field(const Uuid& pane) const { return m_fields.at(pane); }
    GridSelectionOverlay* outsideGrid() const { return m_outsideGrid; }

private:
    QPoint centreOf(const QWidget* widget) const {
        return windowPoint(widget, QPointF(widget->rect().center()));
    }

    std::map<Uuid, GridSelectionOverlay*> m_grids;
    std::map<Uuid, QLineEdit*> m_fields;
    RawKeyCapture* m_capture = nullptr;
    GridSelectionOverlay* m_outsideGrid = nullptr;
};

enum class Act { press, ctrlPress, release, rightPress, middlePress, key, tab };

struct ClickStep {
    Act act;
    std::string target;
    char focusedAfter;
};

struct ClickRow {
    std::string name;
    std::vector<ClickStep> steps;
};

class ClickTable : public ClickActivationTest, public testing::WithParamInterface<ClickRow> {};

TEST_P(ClickTable, FocusesThePaneAsTheClickPlaysOut) {
    ASSERT_EQ(workspace->focusedPaneID(), A);
    for (const ClickStep& step : GetParam().steps) {
        const QPoint at = step.target.empty() ? QPoint() : where(step.target);
        switch (step.act) {
        case Act::press:
            QTest::mousePress(window(), Qt::LeftButton, {}, at);
            break;
        case Act::ctrlPress:
            QTest::mousePress(window(), Qt::LeftButton, Qt::ControlModifier, at);
            break;
        case Act::release:
            QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
            break;
        case Act::rightPress:
            QTest::mousePress(window(), Qt::RightButton, {}, at);
            QTest::mouseRelease(window(), Qt::RightButton, {}, at);
            break;
        case Act::middlePress:
            QTest::mousePress(window(), Qt::MiddleButton, {}, at);
            QTest::mouseRelease(window(), Qt::MiddleButton, {}, at);
            break;
        case Act::key:
            QTest::keyClick(window(), Qt::Key_X);
            break;
        case Act::tab:
            QTest::keyClick(window(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), field(B)) << "Tab did not reach B's field";
            break;
        }
        EXPECT_EQ(workspace->focusedPaneID(), letterId(step.focusedAfter))
            << "after step " << int(step.act) << " on " << step.target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PaneClickRouter, ClickTable,
    testing::Values(
        ClickRow{"LeftClickActivatesAtRelease", {{Act::press, "gridB", 'A'}, {Act::release, "gridB", 'B'}}},
        ClickRow{"ReleaseElsewhereStillActivates",
                 {{Act::press, "gridB", 'A'}, {Act::release, "gridC", 'B'}}},
        ClickRow{"CtrlLeftPressIsAPlainPress",
                 {{Act::ctrlPress, "gridB", 'A'}, {Act::release, "gridB", 'B'}}},
        ClickRow{"RightPressActivatesAtOnce", {{Act::rightPress, "gridB", 'B'}}},
        ClickRow{"OtherButtonActivatesAtOnce", {{Act::middlePress, "gridC", 'C'}}},
        ClickRow{"KeyBetweenPressAndRelease",
                 {{Act::press, "gridB", 'A'}, {Act::key, "", 'A'}, {Act::release, "gridB", 'B'}}},
        ClickRow{"RightPressInAnotherPaneDropsThePending",
                 {{Act::press, "gridB", 'A'}, {Act::rightPress, "gridC", 'C'}, {Act::release, "gridB", 'C'}}},
        ClickRow{"PressOutsidePanesDropsThePending",
                 {{Act::press, "gridB", 'A'},
                  {Act::press, "sidebarGrid", 'A'},
                  {Act::release, "sidebarGrid", 'A'}}},
        ClickRow{"HeaderHasNoActivatingView", {{Act::rightPress, "headerB", 'A'}}},
        ClickRow{"RawKeyCaptureClick", {{Act::press, "captureC", 'A'}, {Act::release, "captureC", 'C'}}},
        ClickRow{"ClickIntoAFieldActivates", {{Act::press, "fieldB", 'B'}, {Act::release, "fieldB", 'B'}}},
        ClickRow{"TabIntoAFieldDoesNot", {{Act::tab, "", 'A'}}}),
    [](const auto& row) { return row.param.name; });

TEST_F(ClickActivationTest, ViewsOutsideCardsCarryNoActivation) {
    EXPECT_TRUE(outsideGrid()->paneActivation().isNone());
    const auto* inside = qobject_cast<GridSelectionOverlay*>(cardContent(B)->childAt(20, 20));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->paneActivation().paneID, B);
    // The overlay lies over every card yet never is what a click hits.
    const QPoint overGrid = view().mapFrom(windowWidget(), where("gridB"));
    EXPECT_NE(view().childAt(overGrid), view().overlay());
}

// An activating view that counts how often its activation runs.
class CountingView final : public QWidget, public PaneActivating {
public:
    explicit CountingView(const Uuid& pane, QWidget* parent) : QWidget(parent), m_pane(pane) {}
    PaneActivation paneActivation() const override {
        return {m_pane, this, [this] { ++runs; }};
    }
    mutable int runs = 0;

private:
    Uuid m_pane;
};

TEST_F(ClickActivationTest, OneRouterHoweverManyCardsShow) {
    // Every card shown installs the router again.
    for (int round = 0; round < 3; ++round) {
        view().hide();
        view().show();
    }
    auto* counting = new CountingView(B, cardContent(B));
    counting->setGeometry(0, 0, 40, 40);
    counting->show();
    const QPoint at = windowPoint(counting, {20, 20});
    QTest::mousePress(window(), Qt::RightButton, {}, at);
    QTest::mouseRelease(window(), Qt::RightButton, {}, at);
    EXPECT_EQ(counting->runs, 1);
}

} // namespace
} // namespace kelvra::test
