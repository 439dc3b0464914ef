#include "Blocks/GridSelectionOverlay.h"

#include "support/QtWait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace kelvra {
namespace {

using Action = GridSelectionOverlay::MouseAction;

class GridSelectionOverlayTest : public ::testing::Test {
protected:
    // Recorded before the widget exists and destroyed after it.
    std::vector<std::optional<GridSelection>> changes;
    std::vector<GridSelection> ended;
    int plainClicks = 0;
    std::vector<std::tuple<Action, GridPoint, Qt::KeyboardModifiers>> reports;
    std::vector<std::pair<std::int64_t, GridPoint>> scrolls;
    std::vector<std::int64_t> selectionScrolls;
    std::vector<std::pair<QUrl, Qt::KeyboardModifiers>> opened;
    std::vector<std::optional<GridLink>> hovered;
    std::map<std::int64_t, std::string> rows;
    bool reporting = false;
    bool buttonDown = true;
    std::int64_t top = 100;
    quint64 clock = 1000;

    QWidget window;
    GridSelectionOverlay* overlay = nullptr;

    void SetUp() override {
        overlay = new GridSelectionOverlay(configuration(), &window);
        overlay->isPrimaryButtonDown = [this] { return buttonDown; };
        overlay->setGeometry(0, 0, 80, 24 * 16); // 10 columns of 8 points, 24 rows of 16
        window.resize(80, 24 * 16);
        window.show();
    }

    GridSelectionOverlay::Configuration configuration() {
        GridSelectionOverlay::Configuration c;
        c.cellSize = QSizeF(8, 16);
        c.columns = 10;
        c.rows = 24;
        c.lineText = [this](std::int64_t row) { return rows.count(row) ? rows[row] : std::string(); };
        c.onSelectionChanged = [this](const auto& s) { changes.push_back(s); };
        c.onSelectionEnded = [this](const GridSelection& s) { ended.push_back(s); };
        c.onPlainClick = [this] { ++plainClicks; };
        c.onScroll = [this](std::int64_t n, const GridPoint& at) { scrolls.emplace_back(n, at); };
        c.viewportTop = [this] { return top; };
        c.onSelectionScroll = [this](std::int64_t n) { selectionScrolls.push_back(n); };
        c.reportsMouseButtons = [this] { return reporting; };
        c.onMouseReport = [this](Action a, const GridPoint& p, Qt::KeyboardModifiers m) { reports.emplace_back(a, p, m); };
        c.onHoveredLinkChanged = [this](const auto& link) { hovered.push_back(link); };
        c.onOpenLink = [this](const QUrl& url, Qt::KeyboardModifiers m) { opened.emplace_back(url, m); };
        return c;
    }

    static QPointF at(std::int64_t row, std::int64_t col) { return QPointF(col * 8 + 4, row * 16 + 8); }

    void send(QEvent::Type type, QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButtons buttons = Qt::LeftButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, overlay->mapToGlobal(point), button, buttons, modifiers);
        event.setTimestamp(clock += 10);
        QApplication::sendEvent(overlay, &event);
    }
    void press(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonPress, p, m); }
    void doubleClick(QPointF p) { send(QEvent::MouseButtonDblClick, p); }
    void release(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, p, m, Qt::NoButton);
    }
    void drag(QPointF p) { send(QEvent::MouseMove, p, Qt::NoModifier, Qt::LeftButton); }
    void hover(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, m, Qt::NoButton); }
    void wheel(QPoint pixels, QPoint angle, QPointF p = at(3, 3)) {
        QWheelEvent event(p, overlay->mapToGlobal(p), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &event);
    }
};

TEST_F(GridSelectionOverlayTest, AClickWithoutMovementSelectsNothing) {
    press(at(2, 3));
    release(at(2, 3));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0]);
    EXPECT_EQ(plainClicks, 1);
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(overlay->selection());
}

TEST_F(GridSelectionOverlayTest, DragSelectsInAbsoluteRows) {
    press(at(2, 3));
    drag(at(2, 3)); // same cell: nothing yet
    drag(at(4, 1));
    release(at(5, 6));
    const GridSelection expected{{102, 3}, {105, 6}};
    EXPECT_EQ(overlay->selection(), expected);
    EXPECT_EQ(ended, std::vector<GridSelection>{expected});
    EXPECT_EQ(plainClicks, 0);
}

TEST_F(GridSelectionOverlayTest, DoubleClickSelectsAWordAndTripleClickTheRow) {
    rows[3] = "foo.bar/baz qux";
    press(at(3, 2));
    release(at(3, 2));
    doubleClick(at(3, 2));
    EXPECT_EQ(overlay->selection(), (GridSelection{{103, 0}, {103, 10}}));
    release(at(3, 2));
    press(at(3, 2));
    EXPECT_EQ(overlay->selection(), (GridSelection{{103, 0}, {103, 9}}));
    release(at(3, 2));
    EXPECT_EQ(ended.size(), 2u);

    // A drag after a double click extends from the word's start.
    press(at(3, 2));
    release(at(3, 2));
    doubleClick(at(3, 2));
    drag(at(5, 4));
    EXPECT_EQ(overlay->selection(), (GridSelection{{103, 0}, {105, 4}}));
}

TEST_F(GridSelectionOverlayTest, ReportedGesturesCarryControlOnlyAndShiftStillSelects) {
    reporting = true;
    press(at(1, 1), Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(reports.empty()); // Shift (and Alt) select
    release(at(1, 1));

    press(at(1, 1), Qt::ControlModifier);
    drag(at(1, 1));
    drag(at(2, 4));
    release(at(3, 5));
    using R = std::tuple<Action, GridPoint, Qt::KeyboardModifiers>;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    EXPECT_EQ(reports, (std::vector<R>{{Action::press, {1, 1}, ctrl}, {Action::drag, {2, 4}, ctrl},
                                       {Action::release, {3, 5}, ctrl}}));
    EXPECT_EQ(plainClicks, 2); // the selection click and the reported gesture
}

TEST_F(GridSelectionOverlayTest, MotionIsReportedOncePerCell) {
    reporting = true;
    hover(at(1, 1));
    hover(at(1, 1) + QPointF(2, 2));
    hover(at(1, 2), Qt::ShiftModifier);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(std::get<0>(reports[1]), Action::motion);
    EXPECT_EQ(std::get<1>(reports[1]), (GridPoint{1, 2}));
    EXPECT_EQ(std::get<2>(reports[1]), Qt::KeyboardModifiers());
}

TEST_F(GridSelectionOverlayTest, TheWatchdogEndsAGestureWhoseReleaseWasLost) {
    reporting = true;
    press(at(1, 1));
    buttonDown = false; // released outside the window
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->isReporting(); }));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(std::get<0>(reports[1]), Action::release);
    EXPECT_EQ(std::get<1>(reports[1]), (GridPoint{1, 1}));
    EXPECT_EQ(plainClicks, 1);
}

TEST_F(GridSelectionOverlayTest, CtrlClickOpensTheLinkReleasedOnIt) {
    rows[0] = "see http:/";
    rows[1] = "/a.io/x   ";
    press(at(1, 2), Qt::ControlModifier);
    release(at(0, 6), Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QUrl("http://a.io/x"));
    EXPECT_EQ(opened[0].second, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(changes.empty()); // no selection was started

    press(at(1, 2), Qt::ControlModifier);
    release(at(1, 8), Qt::ControlModifier); // released off the link
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(GridSelectionOverlayTest, HoveringWithCtrlShowsTheLink) {
    rows[4] = "www.a.io  ";
    hover(at(4, 5), Qt::ControlModifier);
    ASSERT_FALSE(hovered.empty());
    ASSERT_TRUE(hovered.back());
    EXPECT_EQ(hovered.back()->url, QUrl("https://www.a.io"));
    hover(at(4, 6), Qt::ControlModifier); // the same link: no new report
    EXPECT_EQ(hovered.size(), 1u);
    hover(at(4, 6));
    EXPECT_FALSE(hovered.back());
}

TEST_F(GridSelectionOverlayTest, WheelTurnsDistanceIntoWholeRows) {
    wheel(QPoint(0, 10), QPoint(0, 0));
    EXPECT_TRUE(scrolls.empty());
    wheel(QPoint(0, 10), QPoint(0, 0)); // 20 points: one row up, 4 carried over
    wheel(QPoint(0, -3000), QPoint(0, 0));
    using S = std::pair<std::int64_t, GridPoint>;
    EXPECT_EQ(scrolls, (std::vector<S>{{-1, {3, 3}}, {120, {3, 3}}}));
}

TEST_F(GridSelectionOverlayTest, AutoscrollSpeedGrowsWithTheDistancePastTheEdge) {
    EXPECT_EQ(overlay->autoscrollRows(-3), -1);
    EXPECT_EQ(overlay->autoscrollRows(-40), -3);
    EXPECT_EQ(overlay->autoscrollRows(-1000), -12);
    EXPECT_EQ(overlay->autoscrollRows(100), 0);
    EXPECT_EQ(overlay->autoscrollRows(24 * 16 + 20), 2);
}

TEST_F(GridSelectionOverlayTest, DraggingAboveTheTopAutoscrollsUntilTheButtonGoesUp) {
    press(at(5, 2));
    drag(QPointF(20, -3));
    ASSERT_TRUE(overlay->isAutoscrolling());
    ASSERT_TRUE(test::waitUntil([&] { return selectionScrolls.size() >= 2; }));
    EXPECT_EQ(selectionScrolls[0], -1);
    buttonDown = false;
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->isSelecting(); }));
    EXPECT_FALSE(overlay->isAutoscrolling());
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(GridSelectionOverlayTest, CarriesThePaneActivationFromItsParents) {
    const Uuid pane = Uuid::random();
    PaneActivationKey.write(&window, PaneActivation{pane, nullptr, {}});
    EXPECT_TRUE(overlay->paneActivation().isNone());
    overlay->apply(configuration());
    EXPECT_EQ(overlay->paneActivation().paneID, pane);
}

} // namespace
} // namespace kelvra
