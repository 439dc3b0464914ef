// The real pane card in a real pane area: pointer events go to the window, pictures are grabbed
// offscreen and probed pixel by pixel.

#include <QDir>
#include <QLabel>
#include <QTest>

#include "AgentAccounts/AgentAccountStore.h"
#include "AppModel/WebEngineAsRoot.h"
#include "PaneAreaFixture.h"
#include "PaneViews/BranchView.h"
#include "PaneViews/PaneAgentMenuAnchor.h"
#include "PaneViews/PaneContainerView.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneDragGrip.h"
#include "PaneViews/PaneHeaderIconButton.h"
#include "PaneViews/PaneHeaderView.h"
#include "PaneViews/PaneNewAgentButton.h"
#include "PaneViews/PaneNodeView.h"
#include "Panes/PaneDragController.h"
#include "Settings/SettingsStore.h"
#include "TreeNotation.h"
#include "support/ManualAnimationClock.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

const QColor solid(200, 30, 40);

// A content view of one flat colour, so that what the card lays over it shows in its pixels.
PaneContentView solidView(const PaneContentRequest& request) {
    auto* view = new QWidget(request.parent);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, solid);
    view->setPalette(palette);
    return {view, {}};
}

class PaneCardTest : public PaneAreaTest {
public:
    PaneCardTest() {
        mounts->contentViews[PaneKind::automations] = solidView;
        cardFactory = PaneContainerView::factory(*app, mounts);
    }

    // A pane tab of automation pages (their content needs no model), side by side.
    void showPages(const std::vector<Uuid>& ids, QSize area = {802, 600}) {
        std::vector<PaneLeaf> leaves;
        for (const Uuid& id : ids)
            leaves.push_back({id, PaneKind::automations, std::nullopt});
        showLeaves(leaves, area);
    }

    void showLeaves(const std::vector<PaneLeaf>& leaves, QSize area = {802, 600}) {
        const PaneNode node = AppModel::columnMajorTree(leaves, int(leaves.size()));
        auto shown = std::make_shared<WorkspaceTab>(
            WorkspaceTab::Fields{Uuid::random(),
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {{Uuid::random(), std::nullopt, node, leaves.front().id, std::nullopt}}});
        app->addWorkspace(shown);
        showWorkspace(std::move(shown), area);
    }

    PaneContainerView* paneCard(const Uuid& pane) const {
        return qobject_cast<PaneContainerView*>(card(pane));
    }
    PaneHeaderView* header(const Uuid& pane) const { return paneCard(pane)->header(); }

    // The colour of the area's picture at a point of the card.
    QColor pixel(const Uuid& pane, QPointF at) const {
        const QPoint point = paneCard(pane)->mapTo(&view(), at.toPoint());
        return picture().pixelColor(point);
    }
    QColor contentPixel(const Uuid& pane) const {
        const QWidget* shown = paneCard(pane);
        return pixel(pane, {shown->width() / 2.0, shown->height() / 2.0});
    }
    // A pixel of the ring's band, on the card's left edge halfway down.
    QColor ringPixel(const Uuid& pane) const { return pixel(pane, {1, paneCard(pane)->height() / 2.0}); }

    void setSettings(const std::function<void(AppSettings&)>& edit) {
        AppSettings settings = app->settings();
        edit(settings);
        app->setSettings(settings);
        settle();
    }

    void savePicture(const QString& name, QWidget* widget) const {
        const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        widget->grab().save(folder + "/" + name + ".png");
    }

    std::shared_ptr<PaneCardMounts> mounts = std::make_shared<PaneCardMounts>();
};

// The colour `over` takes when the background at `opacity` lies on it.
QColor covered(const QColor& over, const QColor& background, double opacity) {
    return QColor::fromRgbF(float(over.redF() * (1 - opacity) + background.redF() * opacity),
                            float(over.greenF() * (1 - opacity) + background.greenF() * opacity),
                            float(over.blueF() * (1 - opacity) + background.blueF() * opacity));
}

void expectCardColour(const QColor& actual, const QColor& expected, const char* what) {
    const int distance = std::abs(actual.red() - expected.red()) +
                         std::abs(actual.green() - expected.green()) +
                         std::abs(actual.blue() - expected.blue());
    EXPECT_LE(distance, 9) << what << ": " << actual.name().toStdString() << " instead of "
                           << expected.name().toStdString();
}

// --- Ring colour ---

struct RingRow {
    const char* name;
    std::optional<int> border;
    std::optional<int> color;
    std::optional<int> group;
    std::function<Color(const Theme&)> expected;
};

class RingColorTest : public PaneCardTest, public testing::WithParamInterface<RingRow> {};

TEST_P(RingColorTest, TakesTheWorkspaceColourInOrder) {
    const RingRow& row = GetParam();
    showPages({A, B});
    const Uuid group = Uuid::random();
    app->setGroups({WorkspaceGroup{group, "G", row.group, false, std::nullopt}});
    workspace->setGroupID(group);
    workspace->setColorIndex(row.color);
    workspace->setBorderColorIndex(row.border);
    EXPECT_EQ(paneCard(A)->model().ringColor(), row.expected(app->theme()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RingColorTest,
    testing::Values(
        RingRow{"BorderNormalEntry", 3, 5, 6, [](const Theme& t) { return t.ansiNormal[3]; }},
        RingRow{"BorderBrightEntry", 9, std::nullopt, std::nullopt,
                [](const Theme& t) { return t.ansiBright[1]; }},
        RingRow{"BorderXtermEntry", 200, std::nullopt, std::nullopt,
                [](const Theme&) { return Theme::xterm256Color(200); }},
        RingRow{"AuraColour", std::nullopt, 2, 6, [](const Theme& t) { return t.ansiNormal[2]; }},
        RingRow{"GroupColour", std::nullopt, std::nullopt, 12,
                [](const Theme& t) { return t.ansiBright[4]; }},
        RingRow{"NoneTakesAccent", std::nullopt, std::nullopt, std::nullopt,
                [](const Theme& t) { return t.accent; }},
        RingRow{"AboveTheTableTakesAccent", 256, 2, std::nullopt, [](const Theme& t) { return t.accent; }},
        RingRow{"NegativeTakesAccent", -1, 2, std::nullopt, [](const Theme& t) { return t.accent; }}),
    [](const testing::TestParamInfo<RingRow>& info) { return info.param.name; });

// --- Recycle nudge ---

struct NudgeRow {
    const char* name;
    PaneKind kind;
    std::optional<std::int64_t> tokens;
    bool enabled;
    std::int64_t thousands;
    bool nudging;
};

class RecycleNudgeTest : public testing::TestWithParam<NudgeRow> {};

TEST_P(RecycleNudgeTest, NudgesTerminalsAtTheThreshold) {
    const NudgeRow& row = GetParam();
    AppSettings settings;
    settings.memoryRecycleNudgeEnabled = row.enabled;
    settings.memoryRecycleNudgeThresholdKTokens = row.thousands;
    EXPECT_EQ(PaneCardModel::isRecycleNudging(row.kind, settings, row.tokens), row.nudging);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RecycleNudgeTest,
    testing::Values(NudgeRow{"Browser", PaneKind::browser, 500'000, true, 100, false},
                    NudgeRow{"NoEstimate", PaneKind::terminal, std::nullopt, true, 100, false},
                    NudgeRow{"OneTokenBelow", PaneKind::terminal, 99'999, true, 100, false},
                    NudgeRow{"AtThreshold", PaneKind::terminal, 100'000, true, 100, true},
                    NudgeRow{"SettingOff", PaneKind::terminal, 100'000, false, 100, false},
                    NudgeRow{"ThresholdBeyondTokenRange", PaneKind::terminal, INT64_MAX / 2, true, INT64_MAX / 10,
                             false}),
    [](const testing::TestParamInfo<NudgeRow>& info) { return info.param.name; });

TEST_F(PaneCardTest, RecycleNudgeReadsTheEstimateSeam) {
    std::map<Uuid, std::int64_t> estimates{{A, 100'000}, {B, 99'999}};
    mounts->contextEstimateTokens = [&](const Uuid& pane) -> std::optional<std::int64_t> {
        const auto found = estimates.find(pane);
        return found == estimates.end() ? std::nullopt : std::optional(found->second);
    };
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}, {C, PaneKind::terminal, {}}},
               {1800, 400});
    EXPECT_TRUE(paneCard(A)->model().isRecycleNudging());
    EXPECT_FALSE(paneCard(B)->model().isRecycleNudging());
    EXPECT_FALSE(paneCard(C)->model().isRecycleNudging());
    EXPECT_TRUE(header(A)->plan().visible.contains(PaneHeaderControl::recycle));
}

// --- Layers ---

TEST_F(PaneCardTest, DimsInactivePanesOnlyWithTheSetting) {
    showPages({A, B});
    const QColor background = app->theme().background.toQColor();
    expectCardColour(contentPixel(A), solid, "focused pane");
    expectCardColour(contentPixel(B), covered(solid, background, 0.25), "inactive pane");
    setSettings([](AppSettings& s) { s.dimInactivePanes = false; });
    expectCardColour(contentPixel(B), solid, "inactive pane, setting off");
}

TEST_F(PaneCardTest, DimsTheDraggedPaneMore) {
    showPages({A, B});
    setSettings([](AppSettings& s) { s.dimInactivePanes = false; });
    PaneDragController& controller = view().dragController();
    controller.begin(*workspace->paneTree().leaf(B), "B", workspace->paneTree(), {20, 10});
    settle();
    const QColor background = app->theme().background.toQColor();
    expectCardColour(contentPixel(B), covered(solid, background, 0.45), "dragged pane");
    expectCardColour(contentPixel(A), solid, "other pane");
    controller.reset();
}

TEST_F(PaneCardTest, DrawsTheRingOnlyOnTheFocusedPaneWithTheSetting) {
    showPages({A, B});
    workspace->setBorderColorIndex(2);
    setSettings([](AppSettings& s) { s.dimInactivePanes = false; });
    const QColor ring = app->theme().ansiNormal[2].toQColor();
    const QColor unringed = ringPixel(B);
    EXPECT_NE(unringed, ringPixel(A));
    // The band shades from 95 % to 60 % along the diagonal; halfway down the left edge it is
    // the ring's colour at well over half strength.
    const QColor onA = ringPixel(A);
    EXPECT_LT(std::abs(onA.hue() - ring.hue()) % 360, 20) << onA.name().toStdString();
    setSettings([](AppSettings& s) { s.showActivePaneBorder = false; });
    EXPECT_EQ(ringPixel(A), unringed);
}

TEST_F(PaneCardTest, DrawsTheRingOnASinglePane) {
    showPages({A});
    workspace->setBorderColorIndex(2);
    settle();
    const QColor withRing = ringPixel(A);
    setSettings([](AppSettings& s) { s.showActivePaneBorder = false; });
    EXPECT_NE(ringPixel(A), withRing);
}

// --- Repaints ---

// Notes which panes' cards paint anything (the card or a widget inside it) while it lives.
class CardPaintRecorder final : public QObject {
public:
    CardPaintRecorder() { qApp->installEventFilter(this); }
    ~CardPaintRecorder() override { qApp->removeEventFilter(this); }

    std::set<Uuid> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (auto* card = qobject_cast<PaneContainerView*>(widget)) {
                painted.insert(card->model().leaf().id);
                break;
            }
        }
        return false;
    }
};

struct DragRepaintRow {
    const char* name;
    std::vector<int> branch; // the path to the branch whose first divider is dragged
    std::string repainted;   // the letters of the panes
};

void PrintTo(const DragRepaintRow& row, std::ostream* out) {
    *out << row.name;
}

class DividerDragRepaintTest : public PaneCardTest, public testing::WithParamInterface<DragRepaintRow> {};

// A step of a divider drag changes the weights of the tree, which every card hears of; only the
// cards whose size changed are painted again.
TEST_P(DividerDragRepaintTest, RepaintsOnlyTheCardsItResizes) {
    const DragRepaintRow& row = GetParam();
    show("h(v(A, B), v(C, D), E)");
    BranchView* branch = view().rootView()->branchView();
    for (int index : row.branch)
        branch = branch->childViews()[std::size_t(index)]->branchView();
    PaneDividerHandle* divider = branch->dividers().front();
    const QPoint grip = windowPoint(divider, QPointF(divider->rect().center()));
    const QPoint step = branch->branch().axis == SplitAxis::horizontal ? QPoint(1, 0) : QPoint(0, 1);
    QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, Qt::ControlModifier, grip);
    QTest::mousePress(window(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(window(), grip + 20 * step);
    QApplication::processEvents();
    std::string painted;
    {
        CardPaintRecorder recorder;
        QTest::mouseMove(window(), grip + 40 * step);
        QApplication::processEvents();
        for (char letter = 'A'; letter <= 'E'; ++letter) {
            if (recorder.painted.contains(letterId(letter)))
                painted += letter;
        }
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + 40 * step);
    QTest::mouseMove(window(), windowPoint({1, 1}));
    EXPECT_EQ(painted, row.repainted);
}

INSTANTIATE_TEST_SUITE_P(PaneCard, DividerDragRepaintTest,
                         testing::Values(DragRepaintRow{"WithinAColumn", {0}, "AB"},
                                         DragRepaintRow{"BetweenColumns", {}, "ABCD"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Click to focus ---

TEST_F(PaneCardTest, ClickFocusesAnotherPaneAndLeavesTheFocusedOne) {
    showPages({A, B});
    int changes = 0;
    QObject::connect(workspace.get(), &WorkspaceTab::paneTabsChanged, [&] { ++changes; });
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint(paneCard(A), {100, 200}));
    EXPECT_EQ(changes, 0);
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint(paneCard(B), {100, 200}));
    EXPECT_EQ(workspace->focusedPaneID(), B);
    // The header's title takes part as well.
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint(header(A)->titleView(), {3, 5}));
    EXPECT_EQ(workspace->focusedPaneID(), A);
}

TEST_F(PaneCardTest, ActivationOfAPaneNoLongerInTheTreeDoesNothing) {
    showPages({A, B});
    const PaneActivation activation = paneCard(B)->model().activation();
    app->closePane(B);
    settle();
    activation.action();
    EXPECT_EQ(workspace->focusedPaneID(), A);
}

// --- Going away ---

TEST_F(PaneCardTest, ClosingACardEndsItsDragAndClosesItsAgentMenu) {
    showPages({A, B, C});
    PaneDragController& controller = view().dragController();
    controller.begin(*workspace->paneTree().leaf(B), "B", workspace->paneTree(), {20, 10});
    app->togglePaneAgentMenu(B, {800, 600});
    ASSERT_TRUE(controller.drag());
    app->closePane(B);
    settle();
    EXPECT_FALSE(controller.drag());
    EXPECT_FALSE(app->paneAgentMenuPaneID());
}

TEST_F(PaneCardTest, ShowingAnotherPaneTabClosesTheAgentMenuOfAPaneThatGoes) {
    showPaneTabs({"h(A, B)", "h(C, D)"});
    app->togglePaneAgentMenu(B, {800, 600});
    workspace->setActivePaneTabIndex(1);
    settle();
    EXPECT_FALSE(app->paneAgentMenuPaneID());
    app->togglePaneAgentMenu(C, {800, 600});
    workspace->setFocusedPaneID(letterId('D'));
    settle();
    EXPECT_EQ(app->paneAgentMenuPaneID(), C) << "a card that stays keeps its menu";
}

// --- Header ---

TEST_F(PaneCardTest, ControlGroupShowsOnFocusHoverOrOpenMenu) {
    showPages({A, B});
    EXPECT_TRUE(header(A)->showsControlGroup());
    EXPECT_FALSE(header(B)->showsControlGroup());
    QTest::mouseMove(window(), windowPoint(header(B), {60, 17}));
    EXPECT_TRUE(waitUntil([&] { return header(B)->showsControlGroup(); }));
    settle(); // the group has faded in
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint(header(B)->newAgentButton(), {10, 9}));
    EXPECT_EQ(app->paneAgentMenuPaneID(), B);
    workspace->setFocusedPaneID(A); // the click focused B
    EXPECT_TRUE(header(B)->newAgentButton()->isOpen());
    QTest::mouseMove(window(), windowPoint(paneCard(A), {100, 300}));
    EXPECT_TRUE(waitUntil([&] { return !header(B)->isHovered(); }));
    EXPECT_TRUE(header(B)->showsControlGroup()) << "the open menu keeps the group";
    const auto anchors = collectPaneAgentMenuAnchors(&view());
    ASSERT_TRUE(anchors.contains(B));
    EXPECT_EQ(anchors.at(B).size(), header(B)->newAgentButton()->size());
    app->togglePaneAgentMenu(B, {800, 600});
    EXPECT_FALSE(header(B)->showsControlGroup());
    EXPECT_FALSE(header(B)->newAgentButton()->isOpen());
}

TEST_F(PaneCardTest, MaximizeButtonFollowsTheTree) {
    showPages({C});
    EXPECT_TRUE(header(C)->maximizeButton()->isHidden()) << "a lone pane cannot maximize";
    closeWindow();
    showPages({A, B});
    EXPECT_EQ(header(A)->maximizeButton()->toolTip().toStdString(), "Maximize pane (Ctrl+Shift+Return)");
    EXPECT_EQ(header(A)->closeButton()->toolTip().toStdString(), "Close pane (Alt skips confirmation)");
    ASSERT_FALSE(header(A)->maximizeButton()->isHidden());
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint(header(A)->maximizeButton(), {10, 9}));
    settle();
    ASSERT_EQ(workspace->activePaneTab()->maximizedPaneID, A);
    ASSERT_NE(paneCard(A), nullptr);
    EXPECT_FALSE(header(A)->maximizeButton()->isHidden());
    EXPECT_EQ(header(A)->maximizeButton()->toolTip().toStdString(), "Restore pane (Ctrl+Shift+Return)");
    EXPECT_TRUE(header(A)->grip()->isHidden()) << "no grip while maximized";
    const QPoint start = windowPoint(header(A)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window(), start + QPoint(30, 0));
    EXPECT_FALSE(view().dragController().drag()) << "and no drag";
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(30, 0));
}

TEST_F(PaneCardTest, RenameCommitsOnReturnAndCancelsOnEscape) {
    showPages({A, B});
    PaneHeaderView* strip = header(A);
    const QString derived = strip->titleText();
    const auto rename = [&](const QString& text, Qt::Key key) {
        QTest::mouseDClick(window(), Qt::LeftButton, {}, windowPoint(strip->titleView(), {3, 5}));
        ASSERT_TRUE(strip->isRenaming());
        strip->renameField()->selectAll();
        QTest::keyClicks(strip->renameField(), text);
        QTest::keyClick(strip->renameField(), key);
    };
    rename("Build", Qt::Key_Return);
    EXPECT_FALSE(strip->isRenaming());
    EXPECT_EQ(strip->titleText(), "Build");
    rename("Other", Qt::Key_Escape);
    EXPECT_EQ(strip->titleText(), "Build");
    rename("   ", Qt::Key_Return);
    EXPECT_EQ(strip->titleText(), derived);

    QTest::mouseDClick(window(), Qt::LeftButton, {}, windowPoint(strip->titleView(), {3, 5}));
    QTest::keyClicks(strip->renameField(), "x");
    sidebarField->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(strip->isRenaming()) << "losing the focus keeps the field open";
    EXPECT_TRUE(strip->renameField()->isVisible());
}

TEST_F(PaneCardTest, AgentStatusDotAndCallsign) {
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}});
    EXPECT_FALSE(header(A)->dotColor()) << "a plain shell has no dot";
    auto& tracker = app->agentTrackers().insert(A, std::make_unique<CLIAgentSessionTracker>());
    tracker.commandSubmitted("claude");
    ASSERT_TRUE(tracker.agent());
    paneCard(A)->refresh();
    ASSERT_TRUE(header(A)->dotColor());
    EXPECT_EQ(*header(A)->dotColor(), tracker.agent()->brandColor().toQColor());

    mounts->crewMemberName = [](const Uuid& pane) -> std::optional<std::string> {
        return pane == B ? std::optional<std::string>("Nova") : std::nullopt;
    };
    paneCard(B)->refresh();
    EXPECT_FALSE(header(B)->dotColor()) << "a dormant seat has no dot";
    ASSERT_FALSE(header(B)->callsignLabel()->isHidden());
    EXPECT_EQ(header(B)->callsignLabel()->text(), "Nova");
    EXPECT_EQ(header(B)->callsignLabel()->toolTip(), "Nova — no agent running in this pane");
}

TEST_F(PaneCardTest, BrowserHeaderHasNoTerminalControls) {
    mounts->openPaneChat = [](const Uuid&) {};
    showLeaves({{A, PaneKind::browser, {}}, {B, PaneKind::terminal, {}}});
    const PaneHeaderPlan& plan = header(A)->plan();
    for (PaneHeaderControl control : {PaneHeaderControl::chat, PaneHeaderControl::checkpoints,
                                      PaneHeaderControl::recycle, PaneHeaderControl::kebab})
        EXPECT_FALSE(plan.visible.contains(control));
    workspace->setFocusedPaneID(B);
    EXPECT_FALSE(header(A)->showsChat());
    EXPECT_TRUE(header(B)->showsChat()) << "the focused terminal offers the chat";
}

TEST_F(PaneCardTest, HeaderAtThreeWidths) {
    for (const Theme& theme : {Theme::named("Dark"), Theme::named("Light")}) {
        app->setTheme(theme);
        for (int width : {180, 320, 640}) {
            showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}}, {2 * (width + 12), 200});
            mounts->crewMemberName = [](const Uuid&) { return std::optional<std::string>("Orion"); };
            auto& tracker = app->agentTrackers().insert(A, std::make_unique<CLIAgentSessionTracker>());
            tracker.commandSubmitted("claude");
            paneCard(A)->refresh();
            settle();
            ASSERT_NEAR(paneCard(A)->width(), width, 2);
            // A seated agent in a terminal: close, options, callsign, crew badge, new agent,
            // maximize, checkpoints and chat compete for the room, the highest ranks going first.
            using C = PaneHeaderControl;
            const std::map<int, std::set<C>> kept{
                {180, {C::close, C::kebab}},
                {320, {C::close, C::kebab, C::callsign, C::crew, C::newAgent, C::maximize}},
                {640,
                 {C::close, C::kebab, C::callsign, C::crew, C::newAgent, C::maximize, C::checkpoints,
                  C::chat}}};
            PaneHeaderView* strip = header(A);
            EXPECT_EQ(strip->plan().visible, kept.at(width)) << width;
            // Controls the narrower plan dropped fade out before they give up their room.
            EXPECT_TRUE(waitUntil([&] { return !strip->isFading(); })) << width;
            EXPECT_EQ(strip->callsignLabel()->isHidden(), !strip->plan().visible.contains(C::callsign))
                << width;
            EXPECT_EQ(strip->maximizeButton()->isHidden(), !strip->plan().visible.contains(C::maximize))
                << width;
            EXPECT_EQ(strip->newAgentButton()->isHidden(), !strip->plan().visible.contains(C::newAgent))
                << width;
            EXPECT_FALSE(strip->closeButton()->isHidden());
            savePicture(QStringLiteral("pane-card-%1-%2").arg(width).arg(QString::fromStdString(theme.name)),
                        paneCard(A));
            mounts->crewMemberName = {};
            app->agentTrackers().take(A);
            closeWindow();
        }
    }
}

// How much ink `image` holds: the sum of its pixels' alpha.
long inkAmount(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).alpha();
    return sum;
}

TEST_F(PaneCardTest, HeaderSymbolsTakeTheirOwnSizes) {
    mounts->openPaneChat = [](const Uuid&) {};
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}});
    PaneHeaderView* strip = header(A);
    const struct {
        const char* name;
        PaneHeaderIconButton* button;
        PaneHeaderGlyph glyph;
    } rows[] = {{"chat", strip->chatButton(), {9, QFont::DemiBold}},
                {"maximize", strip->maximizeButton(), {9, QFont::Bold}},
                {"new agent", strip->newAgentButton(), {10, QFont::Bold}},
                {"close", strip->closeButton(), {9, QFont::Bold}}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.button->glyph(), row.glyph) << row.name;
        EXPECT_EQ(row.button->frameRect().size(), QSizeF(20, 18)) << row.name;
    }
    // Drawn, the close cross is smaller than the same symbol on a toolbar's icon button.
    const Theme& theme = app->theme();
    QWidget backdrop;
    backdrop.setAttribute(Qt::WA_TranslucentBackground);
    IconButtonBody toolbar(IconButtonStyle{theme, 20}, QStringLiteral("xmark"), &backdrop);
    PaneHeaderIconButton header(theme, QStringLiteral("xmark"), {9, QFont::Bold}, &backdrop);
    const auto drawn = [](QWidget& button) {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const long headerInk = inkAmount(drawn(header));
    const long toolbarInk = inkAmount(drawn(toolbar));
    EXPECT_GT(headerInk, 0);
    EXPECT_LT(headerInk, toolbarInk * 0.8);
}

class HeaderMotionTest : public PaneCardTest, public testing::WithParamInterface<const char*> {
public:
    HeaderMotionTest() { app->setTheme(Theme::named(GetParam())); }
    // The header as it shows on its card, the strip's translucent tint over the card.
    void saveHeader(const char* what, const Uuid& pane) const {
        const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        const PaneHeaderView* strip = header(pane);
        paneCard(pane)
            ->grab(QRect(strip->mapTo(paneCard(pane), QPoint()), strip->size()))
            .save(folder + QStringLiteral("/pane-header-%1-%2.png").arg(what, GetParam()));
    }
};

TEST_P(HeaderMotionTest, HoverFadesTheControlGroupInAndOut) {
    showPages({A, B});
    PaneHeaderView* strip = header(B);
    ASSERT_EQ(strip->controlOpacity(PaneHeaderControl::close), 0);
    ManualAnimationClock clock;
    QTest::mouseMove(window(), windowPoint(strip, {60, 17}));
    ASSERT_TRUE(waitUntil([&] { return strip->isHovered(); }));
    clock.advance(50);
    const double midway = strip->controlOpacity(PaneHeaderControl::close);
    EXPECT_GT(midway, 0.05);
    EXPECT_LT(midway, 0.95);
    EXPECT_TRUE(strip->isFading());
    saveHeader("hover-midway", B);
    const auto closeGlyph = [&] {
        return paneCard(B)->grab(QRect(strip->closeButton()->mapTo(paneCard(B), QPoint()), strip->closeButton()->size()));
    };
    const QImage faint = closeGlyph().toImage();
    clock.advance(2000);
    EXPECT_EQ(strip->controlOpacity(PaneHeaderControl::close), 1);
    EXPECT_FALSE(strip->isFading());
    saveHeader("hover-rest", B);
    EXPECT_NE(closeGlyph().toImage(), faint) << "the half-faded group draws fainter";

    QTest::mouseMove(window(), windowPoint(paneCard(A), {100, 300}));
    ASSERT_TRUE(waitUntil([&] { return !strip->isHovered(); }));
    clock.advance(50);
    EXPECT_LT(strip->controlOpacity(PaneHeaderControl::close), 0.95);
    EXPECT_FALSE(strip->closeButton()->isHidden()) << "still fading out";
    clock.advance(2000);
    EXPECT_EQ(strip->controlOpacity(PaneHeaderControl::close), 0);
    EXPECT_FALSE(strip->closeButton()->isVisibleTo(strip)) << "a faded group takes no clicks";
}

TEST_P(HeaderMotionTest, PlanChangesFadeTheControlsTheyMove) {
    mounts->crewMemberName = [](const Uuid&) { return std::optional<std::string>("Orion"); };
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}}, {2 * (320 + 12), 200});
    auto& tracker = app->agentTrackers().insert(A, std::make_unique<CLIAgentSessionTracker>());
    tracker.commandSubmitted("claude");
    paneCard(A)->refresh();
    settle();
    PaneHeaderView* strip = header(A);
    ASSERT_TRUE(waitUntil([&] { return !strip->isFading(); }));
    using C = PaneHeaderControl;
    ASSERT_TRUE(strip->plan().visible.contains(C::newAgent));
    ASSERT_EQ(strip->controlOpacity(C::newAgent), 1);
    const std::vector<C> dropped{C::callsign, C::newAgent, C::maximize};

    ManualAnimationClock clock;
    view().setFixedSize(2 * (180 + 12), 200);
    ASSERT_TRUE(waitUntil([&] { return std::abs(strip->width() - 180) <= 2; }));
    ASSERT_EQ(strip->plan().visible, (std::set<C>{C::close, C::kebab}));
    clock.advance(50);
    for (C control : dropped) {
        const double opacity = strip->controlOpacity(control);
        EXPECT_GT(opacity, 0.05) << int(control);
        EXPECT_LT(opacity, 0.95) << int(control);
    }
    EXPECT_EQ(strip->controlOpacity(C::close), 1) << "what the plan keeps does not move";
    saveHeader("narrowing-midway", A);
    clock.advance(2000);
    for (C control : dropped)
        EXPECT_EQ(strip->controlOpacity(control), 0) << int(control);
    EXPECT_TRUE(strip->newAgentButton()->isHidden());
    saveHeader("narrowing-rest", A);

    view().setFixedSize(2 * (320 + 12), 200);
    ASSERT_TRUE(waitUntil([&] { return strip->plan().visible.contains(C::newAgent); }));
    EXPECT_FALSE(strip->newAgentButton()->isHidden()) << "a control the plan lets in shows at once";
    clock.advance(50);
    EXPECT_LT(strip->controlOpacity(C::newAgent), 0.95);
    clock.advance(2000);
    EXPECT_EQ(strip->controlOpacity(C::newAgent), 1);
    mounts->crewMemberName = {};
    app->agentTrackers().take(A);
}

TEST_P(HeaderMotionTest, NewPlanInputsFadeAndARefreshWithNothingNewDoesNot) {
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}}, {1400, 200});
    PaneHeaderView* strip = header(A);
    ManualAnimationClock clock;
    // A crew name arriving with a refresh changes the plan's inputs and so the plan: it fades.
    mounts->crewMemberName = [](const Uuid&) { return std::optional<std::string>("Lyra"); };
    paneCard(A)->refresh();
    EXPECT_TRUE(strip->isFading());
    clock.advance(2000);
    // Refreshing again with nothing new moves nothing.
    paneCard(A)->refresh();
    EXPECT_FALSE(strip->isFading());
    EXPECT_EQ(strip->controlOpacity(PaneHeaderControl::callsign), 1);
    mounts->crewMemberName = {};
}

INSTANTIATE_TEST_SUITE_P(Themes, HeaderMotionTest, testing::Values("Dark", "Light"));

// --- Header drag ---

TEST_F(PaneCardTest, HeaderDragStartsAtFourPointsAndMovesThePane) {
    showPages({A, B});
    PaneDragController& controller = view().dragController();
    const QPoint start = windowPoint(header(A)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window(), start + QPoint(3, 0));
    EXPECT_FALSE(controller.drag()) << "3 points is no drag";
    QTest::mouseMove(window(), start + QPoint(4, 0));
    ASSERT_TRUE(controller.drag());
    EXPECT_EQ(controller.drag()->paneId, A);
    // Onto the middle of B: the two swap.
    const QPoint onto = windowPoint(paneCard(B), {paneCard(B)->width() / 2.0, paneCard(B)->height() / 2.0});
    QTest::mouseMove(window(), onto);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, onto);
    settle();
    EXPECT_FALSE(controller.drag());
    EXPECT_EQ(shownTree(), "h(B 1, A 1)");
}

TEST_F(PaneCardTest, HeaderDragReleasedNowhereMovesNothing) {
    showPages({A, B});
    PaneDragController& controller = view().dragController();
    const QPoint start = windowPoint(header(A)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window(), start + QPoint(10, 0));
    ASSERT_TRUE(controller.drag());
    QTest::mouseMove(window(), start + QPoint(10, 2));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(10, 2));
    settle();
    EXPECT_FALSE(controller.drag());
    EXPECT_EQ(shownTree(), "h(A 1, B 1)");
}

TEST_F(PaneCardTest, NoGripAndNoDragWithOnePane) {
    showPages({A});
    EXPECT_TRUE(header(A)->grip()->isHidden());
    const QPoint start = windowPoint(header(A)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window(), start + QPoint(30, 0));
    EXPECT_FALSE(view().dragController().drag());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(30, 0));
}

TEST_F(PaneCardTest, GripPopsTheCursorOnceWhenLeftAndWhenRemoved) {
    showPages({A, B});
    PaneDragGrip* grip = header(A)->grip();
    ASSERT_FALSE(grip->isHidden());
    QTest::mouseMove(window(), windowPoint(grip, QPointF(grip->rect().center())));
    ASSERT_TRUE(waitUntil([&] { return grip->hovering(); }));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
    QTest::mouseMove(window(), windowPoint(paneCard(A), {100, 300}));
    EXPECT_TRUE(waitUntil([&] { return !grip->hovering(); }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QTest::mouseMove(window(), windowPoint(grip, QPointF(grip->rect().center())));
    ASSERT_TRUE(waitUntil([&] { return grip->hovering(); }));
    app->closePane(B); // A alone: its grip goes
    settle();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PaneCardTest, HeaderDragDocksAtTheAreaEdgeAndNamesItsGhost) {
    mounts->contentViews.clear();
    show("h(A, v(B, C))", {802, 600}, true);
    const PaneNode before = workspace->paneTree();
    const QPoint start = windowPoint(header(A)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window(), start + QPoint(10, 10));
    ASSERT_TRUE(view().dragController().drag());
    EXPECT_EQ(view().dragController().drag()->title, "Terminal") << "an unnamed pane's ghost";
    QTest::mouseMove(window(), windowPoint(QPointF(400, 596)));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, windowPoint(QPointF(400, 596)));
    settle();
    EXPECT_EQ(shownTree(), describe(before.movingToRootEdge(A, SplitDirection::down)));

    app->renamePane(B, "Logs");
    const QPoint fromB = windowPoint(header(B)->titleView(), {3, 5});
    QTest::mousePress(window(), Qt::LeftButton, {}, fromB);
    QTest::mouseMove(window(), fromB + QPoint(10, 10));
    ASSERT_TRUE(view().dragController().drag());
    EXPECT_EQ(view().dragController().drag()->title, "Logs");
    QTest::mouseRelease(window(), Qt::LeftButton, {}, fromB + QPoint(10, 10));
}

TEST_F(PaneCardTest, BlockedAgentDotTakesTheYellowSlot) {
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}});
    auto& tracker = app->agentTrackers().insert(A, std::make_unique<CLIAgentSessionTracker>());
    tracker.commandSubmitted("claude");
    CLIAgentEvent permission;
    permission.type = CLIAgentEventType::permissionRequest;
    permission.summary = "Edit main.cpp";
    tracker.apply(permission);
    ASSERT_TRUE(tracker.status().isBlocked());
    paneCard(A)->refresh();
    EXPECT_EQ(header(A)->dotColor(), app->theme().ansiNormal[3].toQColor());
    CLIAgentEvent submitted;
    submitted.type = CLIAgentEventType::promptSubmit;
    tracker.apply(submitted);
    ASSERT_FALSE(tracker.status().isBlocked());
    paneCard(A)->refresh();
    EXPECT_EQ(header(A)->dotColor(), tracker.agent()->brandColor().toQColor());
}

TEST_F(PaneCardTest, DormantSeatMountsADormantBadgeAndAnAgentAWakeOne) {
    std::vector<bool> made;
    mounts->crewMemberName = [](const Uuid&) { return std::optional<std::string>("Vega"); };
    mounts->crewBadge = [&](const Uuid&, bool dormant, QWidget* parent) {
        made.push_back(dormant);
        auto* badge = new QWidget(parent);
        badge->setFixedSize(16, 16);
        return badge;
    };
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::browser, {}}}, {1400, 300});
    EXPECT_EQ(made, std::vector<bool>{true}) << "a browser pane holds no seat";
    EXPECT_FALSE(header(A)->mountSlot(PaneHeaderControl::crew)->isHidden());
    auto& tracker = app->agentTrackers().insert(A, std::make_unique<CLIAgentSessionTracker>());
    tracker.commandSubmitted("codex");
    paneCard(A)->refresh();
    EXPECT_EQ(made, (std::vector<bool>{true, false}));
    EXPECT_EQ(header(A)->callsignLabel()->toolTip(), QStringLiteral("Codex — pane callsign"));
}

// --- Content by kind ---

struct ContentRow {
    const char* name;
    PaneKind kind;
    const char* notice; // when its model is missing
};

class ContentKindTest : public PaneCardTest, public testing::WithParamInterface<ContentRow> {};

TEST_P(ContentKindTest, ShowsTheViewOrItsNotice) {
    const ContentRow& row = GetParam();
    for (PaneKind kind : allPaneKinds)
        mounts->contentViews[kind] = solidView;
    showLeaves({{A, row.kind, {}}});
    PaneContainerView* shown = paneCard(A);
    if (!*row.notice) {
        EXPECT_EQ(shown->contentChoice().form, PaneContentChoice::Form::view);
        return;
    }
    auto* notice = qobject_cast<QLabel*>(shown->contentView());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), row.notice);
    EXPECT_EQ(notice->palette().color(QPalette::WindowText),
              app->theme().foreground.withOpacity(0.55).toQColor());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ContentKindTest,
    testing::Values(ContentRow{"Terminal", PaneKind::terminal, "Session unavailable"},
                    ContentRow{"Browser", PaneKind::browser, "Browser unavailable"},
                    ContentRow{"GitReview", PaneKind::gitReview, "Repository unavailable"},
                    ContentRow{"PullRequest", PaneKind::pullRequest, "Pull request unavailable"},
                    ContentRow{"FileViewer", PaneKind::fileViewer, "File unavailable"},
                    ContentRow{"Automations", PaneKind::automations, ""},
                    ContentRow{"Swarm", PaneKind::swarm, ""}, ContentRow{"Race", PaneKind::race, ""},
                    ContentRow{"ClaudeChat", PaneKind::claudeChat, ""}),
    [](const testing::TestParamInfo<ContentRow>& info) { return info.param.name; });

TEST_F(PaneCardTest, ViewAppearsAndGivesWayAtTheNextRedraw) {
    mounts->contentViews[PaneKind::fileViewer] = solidView;
    showLeaves({{A, PaneKind::fileViewer, {}}, {B, PaneKind::terminal, {}}});
    EXPECT_EQ(paneCard(A)->contentChoice().form, PaneContentChoice::Form::notice);
    app->fileViewerModels().insert(
        A, std::make_unique<FileViewerModel>(std::vector<std::string>{}, std::nullopt));
    EXPECT_EQ(paneCard(A)->contentChoice().form, PaneContentChoice::Form::notice)
        << "the registries are silent";
    workspace->setFocusedPaneID(B); // any observed change redraws
    EXPECT_EQ(paneCard(A)->contentChoice().form, PaneContentChoice::Form::view);
    app->fileViewerModels().take(A);
    workspace->setFocusedPaneID(A);
    ASSERT_NE(qobject_cast<QLabel*>(paneCard(A)->contentView()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(paneCard(A)->contentView())->text(), "File unavailable");
}

TEST_F(PaneCardTest, OnlyTheFocusedBrowserIsToldItHasFocus) {
    std::map<Uuid, bool> told;
    mounts->contentViews[PaneKind::browser] = [&](const PaneContentRequest& request) -> PaneContentView {
        told[request.paneID] = request.isPaneFocused;
        const Uuid pane = request.paneID;
        return {new QWidget(request.parent), [&told, pane](bool focused) { told[pane] = focused; }};
    };
    allowWebEngineAsRoot();
    for (const Uuid& pane : {A, B})
        app->browserModels().insert(pane, std::make_unique<BrowserPaneModel>(std::nullopt));
    showLeaves({{A, PaneKind::browser, {}}, {B, PaneKind::browser, {}}});
    EXPECT_TRUE(told.at(A));
    EXPECT_FALSE(told.at(B));
    workspace->setFocusedPaneID(B);
    EXPECT_FALSE(told.at(A));
    EXPECT_TRUE(told.at(B));
    closeWindow();
    for (const Uuid& pane : {A, B})
        app->browserModels().take(pane);
}

// Two Claude Code logins stored before the model loads them; no Codex login.
class PaneCardAccountTest : public PaneCardTest {
public:
    PaneCardAccountTest() {
        AgentAccountsState state;
        for (const char* name : {"Work", "Home"}) {
            const Uuid id = Uuid::random();
            state.accounts.push_back(
                {id, AgentAccountKind::claude, name,
                 (DataPaths::configDirectory() / "agent-accounts" / "claude" / id.toString()).string(),
                 std::chrono::system_clock::now()});
        }
        AgentAccountStore::standard().save(state);
        app = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        cardFactory = PaneContainerView::factory(*app, mounts);
    }
    ~PaneCardAccountTest() override {
        closeWindow();
        AgentAccountStore::standard().save({});
    }
};

TEST_F(PaneCardAccountTest, PinShowsOnlyWithAnAgentAndALoginOfItsKind) {
    showLeaves({{A, PaneKind::terminal, {}}, {B, PaneKind::terminal, {}}}, {1400, 300});
    app->paneAgentAccounts()[A] = {AgentAccountKind::claude, AgentAccountSelection::system()};
    app->paneAgentAccounts()[B] = {AgentAccountKind::codex, AgentAccountSelection::system()};
    paneCard(A)->refresh();
    EXPECT_FALSE(paneCard(A)->model().agentAccount()) << "no agent detected yet";
    EXPECT_TRUE(header(A)->mountSlot(PaneHeaderControl::account)->isHidden());

    for (const auto& [pane, command] : {std::pair{A, "claude"}, std::pair{B, "codex"}})
        app->agentTrackers()
            .insert(pane, std::make_unique<CLIAgentSessionTracker>())
            .commandSubmitted(command);
    paneCard(A)->refresh();
    paneCard(B)->refresh();
    ASSERT_NE(header(A)->accountChip(), nullptr);
    EXPECT_FALSE(header(A)->mountSlot(PaneHeaderControl::account)->isHidden());
    EXPECT_FALSE(paneCard(B)->model().agentAccount()) << "no Codex login besides the system one";
    EXPECT_TRUE(header(B)->mountSlot(PaneHeaderControl::account)->isHidden());
}

} // namespace
} // namespace kelvra::test
