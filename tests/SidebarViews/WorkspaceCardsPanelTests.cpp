// The cards panel whole: drags over its rows with real drag events, the what's-new card, the
// restart pill, the bottom bar, the status marks, and pictures of it in two themes.
#include "SidebarRowsFixture.h"

#include "Account/FakeIdentityProvider.h"
#include "AppModel/LayoutFileProbe.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignTestSupport.h"
#include "DesignSystem/ReduceMotion.h"
#include "DesignSystem/SpinnerClock.h"
#include "SidebarViews/AwaitingDot.h"
#include "SidebarViews/DropLine.h"
#include "SidebarViews/RestartToUpdatePill.h"
#include "SidebarViews/SidebarAccountChip.h"
#include "SidebarViews/SidebarBottomBar.h"
#include "SidebarViews/SidebarGhostButtonStyle.h"
#include "SidebarViews/SidebarInk.h"
#include "SidebarViews/SidebarSpinner.h"
#include "SidebarViews/SidebarUpdateStrip.h"
#include "SidebarViews/WhatsNewCard.h"
#include "Updates/UpdateMonitor.h"

#include <QAbstractButton>
#include <QDBusVariant>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include "support/InstalledBuildTree.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::waitUntil;
using Edge = WorkspaceSidebarDrag::Edge;
using Item = WorkspaceSidebarDrag::Item;

// Drag events as the platform delivers them to a row, carrying the sidebar's text payload.
class RowDrag {
public:
    explicit RowDrag(const QString& text) { m_data.setText(text); }

    void enter(QWidget* row, int y) { send(row, QEvent::DragEnter, y); }
    void move(QWidget* row, int y) { send(row, QEvent::DragMove, y); }
    void leave(QWidget* row) {
        QDragLeaveEvent leaving;
        QApplication::sendEvent(row, &leaving);
    }
    bool drop(QWidget* row, int y) {
        QDropEvent dropped(QPointF(40, y), Qt::MoveAction, &m_data, Qt::LeftButton, {});
        QApplication::sendEvent(row, &dropped);
        return dropped.isAccepted();
    }

private:
    void send(QWidget* row, QEvent::Type type, int y) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(QPoint(40, y), Qt::MoveAction, &m_data, Qt::LeftButton, {});
            QApplication::sendEvent(row, &event);
        } else {
            QDragMoveEvent event(QPoint(40, y), Qt::MoveAction, &m_data, Qt::LeftButton, {});
            QApplication::sendEvent(row, &event);
        }
    }

    QMimeData m_data;
};

class SidebarPanel : public test::SidebarPanelTest {
protected:
    QString payload(const Item& item) { return panel->drag().start(item)->text(); }
};

TEST_F(SidebarPanel, ADraggedWorkspaceShowsItsLineAndDropsIntoTheGroupAndSaves) {
    setUp("A:G B:G C");
    showPanel();
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    RowDrag drag(payload(Item::workspace(test::workspaceID('C'))));
    drag.enter(card('A'), 10);
    drag.move(card('A'), 20);
    ASSERT_TRUE(card('A')->dropIndicator());
    EXPECT_EQ(std::get<WorkspaceSidebarDrag::Landing::Line>(*card('A')->dropIndicator()).edge, Edge::bottom)
        << "14 points below the top lands after the card";
    ASSERT_TRUE(panel->dropLine()->isVisible());
    EXPECT_EQ(panel->dropLine()->edge(), Edge::bottom);

    drag.leave(card('A'));
    drag.enter(header('G'), 4);
    drag.move(header('G'), 4);
    EXPECT_FALSE(card('A')->dropIndicator());
    EXPECT_TRUE(header('G')->isDropInto());
    panel->finishAnimations();
    EXPECT_FALSE(panel->dropLine()->isVisible()) << "into draws no line";

    EXPECT_TRUE(drag.drop(header('G'), 4));
    EXPECT_FALSE(header('G')->dropIndicator());
    EXPECT_TRUE(waitUntil([&] { return order() == "A:G B:G C:G"; })) << order();
    EXPECT_TRUE(probe.savedByTheOperation());
}

TEST_F(SidebarPanel, TheEndZoneRefusesAMoveThatChangesNothing) {
    setUp("A B");
    showPanel();
    RowDrag last(payload(Item::workspace(test::workspaceID('B'))));
    last.enter(panel->endZone(), 20);
    last.move(panel->endZone(), 20);
    EXPECT_FALSE(panel->drag().landing());
    EXPECT_FALSE(last.drop(panel->endZone(), 20));

    RowDrag first(payload(Item::workspace(test::workspaceID('A'))));
    first.enter(panel->endZone(), 20);
    first.move(panel->endZone(), 20);
    ASSERT_TRUE(card('B')->dropIndicator()) << "the line runs under the last row";
    EXPECT_TRUE(first.drop(panel->endZone(), 20));
    EXPECT_TRUE(waitUntil([&] { return order() == "B A"; })) << order();
}

TEST_F(SidebarPanel, AForeignTextIsNeverApplied) {
    setUp("A B");
    showPanel();
    payload(Item::workspace(test::workspaceID('B')));
    RowDrag foreign("kelvra-workspace:not-an-id");
    foreign.enter(card('A'), 4);
    foreign.move(card('A'), 4);
    EXPECT_FALSE(foreign.drop(card('A'), 4));
    QTest::qWait(20);
    EXPECT_EQ(order(), "A B");
}

TEST_F(SidebarPanel, ControlBarCountsAndTheButtonOpensThePresetWizard) {
    showPanel();
    EXPECT_EQ(panel->countText(), "");
    setUp("A B C");
    EXPECT_EQ(panel->countText(), "3");
    EXPECT_EQ(panel->newWorkspaceButton()->toolTip(),
              WorkspaceCardsPanel::newWorkspaceToolTip(model->shortcutHint(ShortcutAction::newWorkspace)));
    EXPECT_EQ(WorkspaceCardsPanel::newWorkspaceToolTip(std::nullopt), "New workspace");
    EXPECT_EQ(WorkspaceCardsPanel::newWorkspaceToolTip("Ctrl+Shift+N"), "New workspace (Ctrl+Shift+N)");
    QTest::mouseClick(panel->newWorkspaceButton(), Qt::LeftButton);
    ASSERT_TRUE(model->activeModal());
    EXPECT_TRUE(model->activeModal()->as<AppModal::PresetWizard>());
}

TEST_F(SidebarPanel, WidthIsClamped) {
    EXPECT_EQ(showPanel(150).width(), 200);
    panel->setRequestedWidth(500);
    EXPECT_EQ(panel->width(), 420);
}

ReleaseNote noteOf(const QString& version) {
    ReleaseNote note;
    note.version = version;
    note.date = "2026-12-01";
    note.title = "Workspaces you can fold";
    note.summary = "Groups fold into one row and show when their agents wait.";
    return note;
}

TEST_F(SidebarPanel, WhatsNewShowsUntilOpenedOrDismissed) {
    std::optional<QString> running = "1.4";
    model->setReleaseNotesSource([&] { return running; }, [] { return std::vector{noteOf("1.4.0")}; });
    showPanel();
    ASSERT_NE(panel->whatsNewCard(), nullptr) << "nothing seen yet";
    EXPECT_EQ(panel->whatsNewCard()->note().version, "1.4.0");

    panel->whatsNewCard()->seeMoreLink()->click();
    EXPECT_EQ(model->settings().whatsNewSeenVersion, "1.4.0");
    ASSERT_TRUE(model->activeModal());
    EXPECT_TRUE(model->activeModal()->as<AppModal::WhatsNew>());
    EXPECT_EQ(panel->whatsNewCard(), nullptr);

    AppSettings settings = model->settings();
    settings.whatsNewSeenVersion = "v1.4.0";
    model->setSettings(settings);
    ASSERT_NE(panel->whatsNewCard(), nullptr) << "another spelling is another text";
    hover(panel->whatsNewCard(), true);
    ASSERT_TRUE(panel->whatsNewCard()->dismissButton()->isVisible());
    EXPECT_EQ(panel->whatsNewCard()->dismissButton()->toolTip(), "Hide until the next version");
    panel->whatsNewCard()->dismissButton()->click();
    EXPECT_EQ(model->settings().whatsNewSeenVersion, "1.4.0");
    EXPECT_EQ(panel->whatsNewCard(), nullptr);

    running.reset();
    settings.whatsNewSeenVersion.reset();
    model->setSettings(settings);
    EXPECT_EQ(panel->whatsNewCard(), nullptr) << "no running version, no card";
}

TEST_F(SidebarPanel, TheRestartPillFollowsTheOnDiskMonitor) {
    test::InstalledBuildTree tree({"100", "abc", "1.4"});
    auto monitor = std::make_unique<UpdateMonitor>(QString::fromStdString(tree.bundle().string()), scheduler);
    UpdateMonitor& watched = *monitor;
    model->setUpdateMonitor(std::move(monitor));
    showPanel();
    EXPECT_FALSE(panel->updateStrip()->isVisible()) << "nothing installed over the running build";
    tree.install({"101", "def", "1.5"});
    watched.checkNow();
    ASSERT_TRUE(panel->updateStrip()->isVisible());
    ASSERT_NE(panel->updateStrip()->pill(), nullptr);
    EXPECT_EQ(panel->updateStrip()->pill()->toolTip(), "Kelvra 1.5 is installed — click to relaunch into it");
    tree.install({"100", "abc", "1.4"});
    watched.checkNow();
    EXPECT_FALSE(panel->updateStrip()->isVisible());
}

TEST_F(SidebarPanel, TheChipComesWithSigningInTheButtonsStay) {
    auto provider = std::make_shared<test::FakeIdentityProvider>();
    provider->state = KelvraAccountSnapshot::signedOut();
    auto controller = std::make_unique<test::ProviderAccountController>(provider);
    test::ProviderAccountController& account = *controller;
    model->setAccount(std::move(controller));
    account.activate();
    showPanel();
    SidebarBottomBar& bar = *panel->bottomBar();
    EXPECT_EQ(bar.chip(), nullptr);
    EXPECT_TRUE(bar.settingsButton()->isVisible());
    EXPECT_TRUE(bar.lockButton()->isVisible());
    EXPECT_GT(bar.lockButton()->x(), bar.width() / 2) << "the buttons sit at the trailing edge";

    provider->state = test::annaWithTwoOrganizations();
    account.activate();
    ASSERT_NE(bar.chip(), nullptr);
    EXPECT_TRUE(bar.chip()->isVisible());

    EXPECT_EQ(SidebarBottomBar::lockToolTip(std::nullopt), "Lock Kelvra now — sessions keep running");
    EXPECT_EQ(SidebarBottomBar::lockToolTip("Ctrl+Meta+L"), "Lock Kelvra now (Ctrl+Meta+L) — sessions keep running");
    EXPECT_EQ(bar.lockButton()->toolTip(), SidebarBottomBar::lockToolTip(model->shortcutHint(ShortcutAction::lockKelvra)));
    EXPECT_EQ(SidebarBottomBar::settingsToolTip(), "Settings (Ctrl+,)");
    QTest::mouseClick(bar.settingsButton(), Qt::LeftButton);
    EXPECT_TRUE(model->settingsCategory()) << "the settings page opened";
    const auto before = model->appLock().phase();
    QTest::mouseClick(bar.lockButton(), Qt::LeftButton);
    EXPECT_EQ(model->appLock().phase(), before) << "no password: nothing locks";
}

TEST(SidebarSpinnerPattern, TheWaveAtAFixedTime) {
    const auto still = SidebarSpinner::pattern(0);
    EXPECT_NEAR(still[0], 0.6, 1e-9);
    EXPECT_NEAR(still[1], 0.365, 0.005);
    EXPECT_NEAR(still[2], 0.309, 0.005) << "the middle diagonal is the faintest";
    EXPECT_NEAR(still[5], 0.472, 0.005);
    EXPECT_NEAR(still[8], 0.733, 0.005) << "the bottom right the brightest";
    EXPECT_DOUBLE_EQ(still[1], still[3]) << "one diagonal, one opacity";
    const auto later = SidebarSpinner::pattern(0.25);
    EXPECT_NEAR(later[0], 0.3 + 0.3 * (1 + std::sin(1.5)), 1e-9);
    EXPECT_NEAR(SpinnerClock::referenceSeconds(978307200000 + 1500), 1.5, 1e-9);
}

class SidebarMarks : public test::SidebarPanelTest {
protected:
    ~SidebarMarks() override {
        ReduceMotion::setOverride(std::nullopt);
        SpinnerClock::shared().setTimeSource({});
    }
};

TEST_F(SidebarMarks, TwoSpinnersPulseInStepAndStillUnderReduceMotion) {
    double now = 100.0;
    SpinnerClock::shared().setTimeSource([&] { return now; });
    ReduceMotion::setOverride(false);
    QWidget window;
    auto* first = new SidebarSpinner(Theme::named("Dark"), "a", &window);
    auto* second = new SidebarSpinner(Theme::named("Dark"), "b", &window);
    second->move(20, 0);
    window.show();
    EXPECT_TRUE(SpinnerClock::shared().isRunning());
    EXPECT_EQ(first->grab().toImage(), second->grab().toImage());
    const QImage before = first->grab().toImage();
    now += 0.3;
    EXPECT_NE(first->grab().toImage(), before) << "the wave moves with the clock";
    EXPECT_EQ(first->grab().toImage(), second->grab().toImage());

    ReduceMotion::setOverride(true);
    EXPECT_FALSE(SpinnerClock::shared().isRunning()) << "a still spinner needs no frames";
    EXPECT_DOUBLE_EQ(SidebarSpinner::frameSeconds(), 0.0);
    const QImage still = first->grab().toImage();
    now += 0.5;
    EXPECT_EQ(first->grab().toImage(), still);

    ReduceMotion::setOverride(false);
    window.hide();
    EXPECT_FALSE(SpinnerClock::shared().isRunning()) << "no spinner shown, no timer";
}

TEST(SidebarReduceMotion, ReadsThePortalsAnimationSwitch) {
    EXPECT_EQ(ReduceMotion::reduceFromPortalValue(QVariant(false)), true);
    EXPECT_EQ(ReduceMotion::reduceFromPortalValue(QVariant::fromValue(QDBusVariant(QVariant(true)))), false);
    EXPECT_EQ(ReduceMotion::reduceFromPortalValue(QVariant(QStringLiteral("off"))), std::nullopt);
}

TEST(SidebarAwaitingDot, FadesToFortyPercentAndHolds) {
    EXPECT_DOUBLE_EQ(AwaitingDot::opacityAt(0), 1.0);
    EXPECT_NEAR(AwaitingDot::opacityAt(1.0 / 3), 0.4, 1e-9);
    EXPECT_NEAR(AwaitingDot::opacityAt(2.0 / 3 - 1e-9), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(AwaitingDot::opacityAt(0.9), 1.0);
}

TEST(SidebarDropLine, NeighboursLinesShareOneStripInTheGap) {
    const QRectF upper(0, 0, 200, 28);
    const QRectF lower(0, 30, 200, 28);
    const QRectF below = DropLine::lineRect(upper, Edge::bottom);
    const QRectF above = DropLine::lineRect(lower, Edge::top);
    EXPECT_DOUBLE_EQ(below.top(), 28.25);
    EXPECT_DOUBLE_EQ(below.bottom(), 29.75);
    EXPECT_EQ(below, above);
    EXPECT_DOUBLE_EQ(below.left(), 6);
    EXPECT_DOUBLE_EQ(below.width(), 188);
}

TEST(SidebarGhostButton, FillsByPressThenHover) {
    const SidebarGhostButtonStyle style{Theme::named("Dark"), 30, 13};
    EXPECT_DOUBLE_EQ(style.fillOpacity({0, 0, 0, true}), 0.0);
    EXPECT_DOUBLE_EQ(style.fillOpacity({1, 0, 0, true}), 0.08);
    EXPECT_DOUBLE_EQ(style.fillOpacity({1, 1, 0, true}), 0.12);
    EXPECT_DOUBLE_EQ(style.symbolOpacity({0, 0, 0, true}), 0.6);
    EXPECT_DOUBLE_EQ(style.symbolOpacity({1, 0, 0, true}), 1.0);
}

// The hover spring swings past 1 on the way in and below 0 on the way out: the ink at the swing's
// extremes stays near the settled ink, never an invalid colour (which paints black) or a warning.
TEST(SidebarGhostButton, HoverSpringOvershootKeepsTheSettledInk) {
    const double peak = test::swingPeak(DS::hover());
    ASSERT_GT(peak, 1.0);
    const Theme& theme = Theme::named("Dark");
    const SidebarGhostButtonStyle style{theme, 30, 13};
    const test::LoggedMessages logged;
    for (const auto& [swing, settled] : {std::pair(peak, 1.0), std::pair(1.0 - peak, 0.0)}) {
        SCOPED_TRACE(swing);
        for (auto opacity : {&SidebarGhostButtonStyle::symbolOpacity, &SidebarGhostButtonStyle::fillOpacity}) {
            const QColor shown = sidebarInk(theme, (style.*opacity)({swing, 0, 0, true}));
            EXPECT_TRUE(shown.isValid());
            EXPECT_NEAR(shown.alphaF(), sidebarInk(theme, (style.*opacity)({settled, 0, 0, true})).alphaF(), 0.02);
        }
        // Painted as the button paints itself.
        QImage canvas(30, 30, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        style.paint(painter, QRectF(0, 0, 30, 30), ButtonLabel{{}, QStringLiteral("gearshape")}, {swing, 0, 0, true});
    }
    EXPECT_TRUE(logged.messages().empty()) << logged.messages().front().toStdString();
}

// Pictures of a sidebar with groups, cards, a drop line and the footer, in a dark and a light theme.
TEST_F(SidebarPanel, PicturesInTwoThemes) {
    ReduceMotion::setOverride(true);
    model->setReleaseNotesSource([] { return QString("1.4"); }, [] { return std::vector{noteOf("1.4")}; });
    setUp("A:G B:G C D:H E F");
    tab('A')->setCustomTitle("API server");
    tab('B')->setCustomTitle("Client");
    tab('B')->setPaneTabs({test::paneTabOf(test::terminalLeaves(3))});
    tab('C')->setCustomTitle("Docs");
    tab('C')->setIsolationContainer("kelvra-docs");
    tab('D')->setCustomTitle("Infra");
    tab('E')->setCustomTitle("Release notes");
    tab('F')->setCustomTitle("Scratch");
    makeWorking('A');
    makeWaiting('D');
    auto groups = model->groups();
    groups[0].name = "kelvra";
    groups[1].name = "infrastructure";
    groups[1].isCollapsed = true;
    model->setGroups(groups);
    QDir().mkpath(KELVRA_VIEW_PICTURES);
    for (const char* themeName : {"Dark", "Light"}) {
        model->setTheme(Theme::named(themeName));
        showPanel(260);
        bumpAgentState();
        RowDrag drag(payload(Item::workspace(test::workspaceID('F'))));
        drag.enter(card('C'), 4);
        drag.move(card('C'), 4);
        hover(card('E'), true);
        panel->finishAnimations();
        QTest::qWait(30);
        ASSERT_TRUE(panel->dropLine()->isVisible());
        const QImage picture = panel->grab().toImage();
        const QString path = QString(KELVRA_VIEW_PICTURES) + "/sidebar-" + themeName + ".png";
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        drag.leave(card('C'));
        panel.reset();
    }
    ReduceMotion::setOverride(std::nullopt);
}

} // namespace
} // namespace kelvra
