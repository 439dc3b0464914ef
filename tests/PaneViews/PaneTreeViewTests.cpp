// The pane area as a user sees it: which cards show where, the maximized card, the overlay above
// them, the drag controller per pane tab, and which changes animate.

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "Blocks/RawKeyCapture.h"
#include "PaneAreaFixture.h"
#include "PaneViews/BeamAnchor.h"
#include "PaneViews/BranchView.h"
#include "PaneViews/CardTransition.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneDragOverlay.h"
#include "PaneViews/PaneNodeView.h"
#include "Panes/PaneDragController.h"
#include "TreeNotation.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

QRect areaRect(const PaneTreeView& view, const QWidget* widget) {
    return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size());
}

int shownDividers(const PaneTreeView& view) {
    int count = 0;
    for (const PaneDividerHandle* divider : view.findChildren<PaneDividerHandle*>())
        count += divider->isVisibleTo(&view) ? 1 : 0;
    return count;
}

using PaneTreeViewTest = PaneAreaTest;

TEST_F(PaneTreeViewTest, OneLeafIsOneCardInsetBySixWithItsBeamAnchor) {
    show("A", {800, 600});
    ASSERT_TRUE(card(A));
    EXPECT_EQ(areaRect(view(), card(A)), QRect(6, 6, 788, 588));
    EXPECT_EQ(shownDividers(view()), 0);
    const auto anchors = collectBeamAnchors(&view());
    ASSERT_TRUE(anchors.contains(BeamAnchor::pane(A)));
    EXPECT_EQ(anchors.at(BeamAnchor::pane(A)), QRect(6, 6, 788, 588));
}

struct MaximizedRow {
    std::string name;
    std::optional<char> maximized;
    std::vector<char> shown;
    std::map<char, QRect> cards;
};

class MaximizedTest : public PaneAreaTest, public testing::WithParamInterface<MaximizedRow> {};

TEST_P(MaximizedTest, ShowsTheMaximizedCardAloneUnderTheOverlay) {
    const MaximizedRow& row = GetParam();
    const PaneNode node = tree("h(A, B)");
    WorkspaceTab::PaneTab paneTab{Uuid::random(), std::nullopt, node, A,
                                  row.maximized ? std::optional(letterId(*row.maximized)) : std::nullopt};
    showWorkspace(std::make_shared<WorkspaceTab>(
                      WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, {paneTab}}),
                  {802, 600});
    for (char letter : {'A', 'B', 'C'}) {
        const bool expected = std::find(row.shown.begin(), row.shown.end(), letter) != row.shown.end();
        EXPECT_EQ(card(letterId(letter)) != nullptr, expected) << letter;
    }
    for (const auto& [letter, rect] : row.cards)
        EXPECT_EQ(areaRect(view(), card(letterId(letter))), rect) << letter;
    // The overlay lies above every card and spans the whole area; the controller knows the area.
    EXPECT_EQ(view().children().last(), view().overlay());
    EXPECT_EQ(view().overlay()->geometry(), QRect(0, 0, 802, 600));
    EXPECT_EQ(view().dragController().gridSize(), (PaneSize{802, 600}));
}

INSTANTIATE_TEST_SUITE_P(PaneTreeView, MaximizedTest,
                         testing::Values(MaximizedRow{"NothingMaximized",
                                                      std::nullopt,
                                                      {'A', 'B'},
                                                      {{'A', {6, 6, 388, 588}}, {'B', {408, 6, 388, 588}}}},
                                         MaximizedRow{
                                             "MaximizedPaneAlone", 'B', {'B'}, {{'B', {6, 6, 790, 588}}}},
                                         MaximizedRow{"MaximizedIdOfNoLeafIgnored",
                                                      'C',
                                                      {'A', 'B'},
                                                      {{'A', {6, 6, 388, 588}}, {'B', {408, 6, 388, 588}}}}),
                         [](const auto& row) { return row.param.name; });

TEST_F(PaneTreeViewTest, WorkspaceWithoutPaneTabsShowsOneFreshTerminal) {
    showWorkspace(
        std::make_shared<WorkspaceTab>(WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, {}}),
        {400, 300});
    const auto hosts = view().findChildren<PaneCardHost*>();
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts.front()->leaf().kind, PaneKind::terminal);
    // The lone leaf is kept while the workspace shows, so its card is not made again.
    QWidget* shownCard = hosts.front()->card();
    workspace->setCustomTitle("renamed");
    emit workspace->paneTabsChanged();
    EXPECT_EQ(view().cardHost(hosts.front()->leaf().id)->card(), shownCard);
}

TEST_F(PaneTreeViewTest, AnotherPaneTabGetsAFreshControllerAndEndsTheDrag) {
    showPaneTabs({"h(A, B)", "C"});
    const QImage untouched = picture();
    PaneDragController* before = &view().dragController();
    QTest::mousePress(window(), Qt::LeftButton, {}, windowPoint(card(A), {60, 10}));
    QTest::mouseMove(window(), windowPoint(card(A), {70, 30}));
    QTest::mouseMove(window(), windowPoint({780, 300}));
    ASSERT_TRUE(before->drag());
    ASSERT_TRUE(before->target());

    workspace->setActivePaneTabIndex(1);
    EXPECT_NE(&view().dragController(), before);
    EXPECT_FALSE(view().dragController().drag());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, windowPoint({780, 300}));

    workspace->setActivePaneTabIndex(0);
    settle();
    EXPECT_EQ(picture(), untouched) << "a highlight or tag was left behind";
}

// What a change of the tree does to the cards: opening, closing, maximizing and restoring fade
// cards in or out; divider changes apply at once.
struct ChangeRow {
    std::string name;
    std::string before;
    std::function<void(WorkspaceTab&)> change;
    bool animates;
};

class TreeChangeTest : public PaneAreaTest, public testing::WithParamInterface<ChangeRow> {};

void setMaximized(WorkspaceTab& tab, std::optional<Uuid> pane) {
    auto tabs = tab.paneTabs();
    tabs[0].maximizedPaneID = pane;
    tab.setPaneTabs(tabs);
}

TEST_P(TreeChangeTest, AnimatesOnlyWhenPanesComeOrGo) {
    const ChangeRow& row = GetParam();
    show(row.before);
    row.change(*workspace);
    EXPECT_EQ(view().isAnimatingStructure(), row.animates);
    if (!row.animates) {
        // Divider changes show at once: the cards already sit where the tree puts them.
        const auto frames = PaneDragController::cardFrames(workspace->paneTree(), {802, 600});
        for (const auto& [id, frame] : frames)
            EXPECT_EQ(areaRect(view(), card(id)),
                      QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)));
    }
    settle();
    const std::optional<Uuid> maximized = workspace->activePaneTab()->maximizedPaneID;
    for (const Uuid& id : maximized ? std::vector<Uuid>{*maximized} : workspace->paneTree().leafIds()) {
        ASSERT_TRUE(card(id));
        EXPECT_TRUE(card(id)->isVisibleTo(&view()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    PaneTreeView, TreeChangeTest,
    testing::Values(ChangeRow{"OpenPane", "h(A, B)",
                              [](WorkspaceTab& tab) {
                                  tab.setPaneTree(tab.paneTree().splitting(B, SplitDirection::down,
                                                                           {C, PaneKind::terminal, {}}));
                              },
                              true},
                    ChangeRow{"ClosePane", "h(A, B, C)",
                              [](WorkspaceTab& tab) { tab.setPaneTree(*tab.paneTree().removing(C)); }, true},
                    ChangeRow{"Maximize", "h(A, B)", [](WorkspaceTab& tab) { setMaximized(tab, B); }, true},
                    ChangeRow{"DividerResize", "h(A, B)",
                              [](WorkspaceTab& tab) {
                                  const PaneNode node = tab.paneTree();
                                  tab.setPaneTree(node.resizing(node.id(), 0, 100, 800));
                              },
                              false},
                    ChangeRow{"DividerRelayout", "h(v(A, B), v(C, D))",
                              [](WorkspaceTab& tab) {
                                  const PaneNode node = tab.paneTree();
                                  tab.setPaneTree(*node.localizingDivider(node.id(), 0));
                              },
                              false}),
    [](const auto& row) { return row.param.name; });

// Cards whose whole content is a pane's key capture, as a terminal's is; the keys each pane's
// capture hears land in `typed`, under the pane's id.
PaneCardFactory keyCaptureCards(std::map<Uuid, QString>& typed) {
    return [&typed](const PaneCardRequest& request) -> QWidget* {
        auto* card = new QWidget;
        const Uuid pane = request.leaf.id;
        WorkspaceTab* tab = &request.workspace;
        const auto description = [&typed, tab, pane] {
            return RawKeyCapture::Description{tab->focusedPaneID() == pane, 0,
                                              [&typed, pane](QKeyEvent* key) {
                                                  typed[pane] += key->text();
                                                  return true;
                                              },
                                              {}};
        };
        auto* capture = new RawKeyCapture(description(), card);
        capture->setObjectName(QStringLiteral("capture"));
        QObject::connect(tab, &WorkspaceTab::paneTabsChanged, capture,
                         [capture, description] { capture->update(description()); });
        auto* layout = new QVBoxLayout(card);
        layout->addWidget(capture);
        return card;
    };
}

// Splitting or closing re-flows the cards under moving pictures. The focused pane's capture has the
// keyboard all the while: keys typed at once reach the pane the change focused, none another pane
// or the field beside the area (where Qt would pass the keyboard of a hidden widget).
struct ReflowRow {
    std::string name;
    std::string before;
    char focusedBefore;
    std::function<void(WorkspaceTab&)> change;
    char focusedAfter;
};

void PrintTo(const ReflowRow& row, std::ostream* out) { *out << row.name; }

class ReflowKeyboardTest : public PaneAreaTest, public testing::WithParamInterface<ReflowRow> {};

TEST_P(ReflowKeyboardTest, TheFocusedPaneKeepsTheKeyboardWhileCardsMove) {
    const ReflowRow& row = GetParam();
    std::map<Uuid, QString> typed;
    cardFactory = keyCaptureCards(typed);
    show(row.before);
    auto tabs = workspace->paneTabs();
    tabs[0].focusedPaneID = letterId(row.focusedBefore);
    workspace->setPaneTabs(tabs);
    settle();
    const auto capture = [&](char pane) { return card(letterId(pane))->findChild<RawKeyCapture*>(); };
    ASSERT_TRUE(waitUntil([&] { return capture(row.focusedBefore)->isFirstResponder(); }));

    row.change(*workspace);
    ASSERT_TRUE(view().isAnimatingStructure());
    for (const char key : {'a', 'b'})
        QTest::keyClick(window(), key);
    EXPECT_EQ(QApplication::focusWidget(), capture(row.focusedAfter));
    settle();
    QTest::keyClick(window(), 'c');
    EXPECT_EQ(typed[letterId(row.focusedAfter)], QStringLiteral("abc"));
    EXPECT_EQ(sidebarField->text(), QString());
    for (const auto& [pane, keys] : typed)
        EXPECT_TRUE(pane == letterId(row.focusedAfter) || keys.isEmpty()) << describe(workspace->paneTree());
}

void splitAndFocus(WorkspaceTab& tab, const Uuid& pane, SplitDirection direction, const Uuid& added) {
    auto tabs = tab.paneTabs();
    tabs[0].paneTree = tabs[0].paneTree.splitting(pane, direction, {added, PaneKind::terminal, {}});
    tabs[0].focusedPaneID = added;
    tab.setPaneTabs(tabs);
}

void closeAndFocus(WorkspaceTab& tab, const Uuid& pane, const Uuid& focused) {
    auto tabs = tab.paneTabs();
    tabs[0].paneTree = *tabs[0].paneTree.removing(pane);
    tabs[0].focusedPaneID = focused;
    tab.setPaneTabs(tabs);
}

INSTANTIATE_TEST_SUITE_P(
    PaneTreeView, ReflowKeyboardTest,
    testing::Values(
        ReflowRow{"SplitRightOfTheLonePane", "A", 'A',
                  [](WorkspaceTab& tab) { splitAndFocus(tab, A, SplitDirection::right, B); }, 'B'},
        ReflowRow{"SplitDownBesideAnother", "h(A, B)", 'B',
                  [](WorkspaceTab& tab) { splitAndFocus(tab, B, SplitDirection::down, C); }, 'C'},
        ReflowRow{"CloseTheFocusedPane", "h(A, v(B, C))", 'A',
                  [](WorkspaceTab& tab) { closeAndFocus(tab, A, B); }, 'B'},
        ReflowRow{"CloseAnotherPane", "h(A, B, C)", 'C', [](WorkspaceTab& tab) { closeAndFocus(tab, A, C); },
                  'C'}),
    [](const auto& row) { return row.param.name; });

// A pane's view may replace its key capture while its card is still coming in (an agent starting
// in a pane split off a moment ago swaps the composer for its passthrough bar): the new capture
// takes the keyboard at once, so no key typed in between is lost.
TEST_F(PaneTreeViewTest, ACaptureMadeWhileItsCardComesInTakesTheKeyboardAtOnce) {
    std::map<Uuid, QString> typed;
    cardFactory = keyCaptureCards(typed);
    show("A");
    splitAndFocus(*workspace, A, SplitDirection::right, B);
    ASSERT_TRUE(view().isAnimatingStructure());
    QWidget* entering = card(B);
    delete entering->findChild<RawKeyCapture*>();
    QString bar;
    auto* replacement = new RawKeyCapture({true, 0,
                                           [&bar](QKeyEvent* key) {
                                               bar += key->text();
                                               return true;
                                           },
                                           {}},
                                          entering);
    entering->layout()->addWidget(replacement);
    replacement->show();
    replacement->claimFirstResponder();
    QTest::keyClick(window(), 'x');
    EXPECT_EQ(bar, QStringLiteral("x"));
    EXPECT_EQ(sidebarField->text(), QString());
    settle();
    QTest::keyClick(window(), 'y');
    EXPECT_EQ(bar, QStringLiteral("xy"));
}

// A card moving again before its last move ended is pictured as it looks, not as the invisible
// stand-in it is while a picture moves in its place.
TEST_F(PaneTreeViewTest, ACardStillMovingIsPicturedAsItLooks) {
    show("h(A, B)");
    const QImage still = CardTransition::pictureOf(card(A)->parentWidget()).toImage();
    splitAndFocus(*workspace, B, SplitDirection::right, C);
    ASSERT_TRUE(view().isAnimatingStructure());
    const QImage moving = CardTransition::pictureOf(card(A)->parentWidget()).toImage();
    EXPECT_NE(moving.pixel(moving.width() / 2, moving.height() / 2), qRgba(0, 0, 0, 0));
    EXPECT_EQ(moving.pixel(20, 20), still.pixel(20, 20));
}

} // namespace
} // namespace kelvra::test
