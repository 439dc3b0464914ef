// Opening a terminal pane beside another: which side it goes to, what it inherits from the pane
// beside it, its arrival glow and the agent menu's toggle. The new panes' shells are never
// started here: the tests do not turn the event loop.
#include "TerminalPaneFixture.h"

#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

struct DirectionRow {
    std::string name;
    int panesSideBySide;
    QSizeF gridSize;
    bool maximised;
    SplitDirection expected;
};

class SplitDirectionTable : public test::TerminalPaneTest, public testing::WithParamInterface<DirectionRow> {};

TEST_P(SplitDirectionTable, FollowsTheShapeOfThePaneInTheGrid) {
    const DirectionRow& row = GetParam();
    std::vector<PaneLeaf> leaves = test::terminalLeaves(row.panesSideBySide);
    WorkspaceTab::PaneTab paneTab = test::paneTabOf(leaves);
    const Uuid source = leaves.front().id;
    if (row.maximised)
        paneTab.maximizedPaneID = source;
    model->addWorkspace(test::workspaceOf({paneTab}));

    const auto added = model->addTerminalPane(source, row.gridSize);
    ASSERT_TRUE(added);
    const WorkspaceTab::PaneTab result = model->tabs().front()->paneTabs().front();
    const auto frames = result.paneTree.leafFrames({0, 0, 1000, 1000});
    const PaneRect& before = frames.at(source);
    const PaneRect& after = frames.at(*added);
    if (row.expected == SplitDirection::right) {
        EXPECT_GT(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    } else {
        EXPECT_GT(after.y, before.y);
        EXPECT_EQ(after.x, before.x);
    }
    EXPECT_EQ(result.focusedPaneID, *added);
    EXPECT_EQ(result.maximizedPaneID, std::nullopt);
    EXPECT_TRUE(model->terminalSessions().contains(*added));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SplitDirectionTable,
    testing::Values(DirectionRow{"WidePaneSplitsRight", 1, {800, 400}, false, SplitDirection::right},
                    DirectionRow{"TallPaneSplitsDown", 1, {400, 800}, false, SplitDirection::down},
                    DirectionRow{"SquarePaneSplitsRight", 1, {500, 500}, false, SplitDirection::right},
                    DirectionRow{"ZeroSizeLaysOutAWideDefaultGrid", 1, {0, 0}, false, SplitDirection::right},
                    DirectionRow{"HalfOfASquareGridIsTall", 2, {1000, 1000}, false, SplitDirection::down},
                    DirectionRow{"MaximisedPaneTakesTheWholeGrid", 2, {1000, 1000}, true, SplitDirection::right}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(SplitDirectionTable, UnknownPaneOpensNothing) {
    EXPECT_EQ(model->addTerminalPane(Uuid::random(), {800, 400}), std::nullopt);
    EXPECT_EQ(model->terminalSessions().size(), 0u);
    EXPECT_TRUE(model->paneArrivals().empty());
}

class SplitInheritance : public test::TerminalPaneTest {};

TEST_F(SplitInheritance, NewPaneWorksWhereAndHowItsSourceWorks) {
    const auto sub = workFolder() / "sub";
    std::filesystem::create_directories(sub);
    const IsolationSpec container{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    struct Source {
        std::string name;
        bool native;
        std::optional<IsolationSpec> isolation;
    };
    for (const Source& source : {Source{"integrated", false, std::nullopt}, Source{"native", true, std::nullopt},
                                 Source{"isolated", false, container}}) {
        test::PaneOptions options;
        options.nativeTerminal = source.native;
        options.isolation = source.isolation;
        options.workingDirectory = sub.string();
        const Uuid pane = openPane(std::move(options));
        const auto added = model->addTerminalPane(pane, {800, 400});
        ASSERT_TRUE(added) << source.name;
        const TerminalSession& split = session(*added);
        EXPECT_EQ(split.hostWorkingDirectory(), sub.string()) << source.name;
        EXPECT_EQ(split.isNativeTerminal(), source.native) << source.name;
        EXPECT_EQ(split.isolation(), source.isolation) << source.name;
        EXPECT_NE(split.id(), *added) << source.name;
    }
}

TEST_F(SplitInheritance, BesideAPaneWithoutSessionTheShellStartsInTheWorkspaceFolder) {
    const PaneLeaf browser{Uuid::random(), PaneKind::browser, std::nullopt};
    auto workspace = test::workspaceOf({test::paneTabOf({browser})});
    workspace->setOriginDirectory(workFolder().string());
    model->addWorkspace(workspace);

    const auto added = model->addTerminalPane(browser.id, {800, 400});
    ASSERT_TRUE(added);
    EXPECT_EQ(session(*added).workingDirectory(), workFolder().string());
    EXPECT_FALSE(session(*added).isNativeTerminal());
    EXPECT_EQ(session(*added).isolation(), std::nullopt);
}

class ArrivalGlow : public test::TerminalPaneTest {};

TEST_F(ArrivalGlow, ANewerMarkReplacesTheOlderAndLastsItsOwnTime) {
    const Uuid pane = Uuid::random();
    const Color red = Color::fromRgb(0xff0000);
    const Color blue = Color::fromRgb(0x0000ff);
    model->markPaneArrival(pane, red);
    advance(1s);
    model->markPaneArrival(pane, blue);
    advance(1s); // 2 s after the first mark
    ASSERT_TRUE(model->paneArrivals().contains(pane)) << "the first mark's timer removed the second";
    EXPECT_EQ(model->paneArrivals().at(pane).color, blue);
    advance(569ms);
    EXPECT_TRUE(model->paneArrivals().contains(pane));
    advance(1ms);
    EXPECT_FALSE(model->paneArrivals().contains(pane));
}

TEST_F(ArrivalGlow, EverySplitGlowsInTheThemeAccent) {
    const Uuid pane = openPane();
    const auto first = model->addTerminalPane(pane, {800, 400});
    const auto second = model->addTerminalPane(pane, {800, 400});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(model->paneArrivals().size(), 2u);
    EXPECT_EQ(model->paneArrivals().at(*first).color, model->theme().accent);
    EXPECT_NE(model->paneArrivals().at(*first).id, model->paneArrivals().at(*second).id);
    advance(AppModel::arrivalGlowLifetime);
    EXPECT_TRUE(model->paneArrivals().empty());
}

TEST_F(ArrivalGlow, ReleasingThePaneDropsItsGlowAtOnce) {
    const Uuid pane = openPane();
    const auto added = model->addTerminalPane(pane, {800, 400});
    ASSERT_TRUE(added);
    model->releaseTerminal(*added);
    EXPECT_FALSE(model->paneArrivals().contains(*added));
}

class PaneAgentMenu : public test::TerminalPaneTest {};

TEST_F(PaneAgentMenu, MovesBetweenPanesAndClosesOnItsOwnPane) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    model->setNewTabMenuOpen(true);
    model->togglePaneAgentMenu(a, {300, 200});
    EXPECT_EQ(model->paneAgentMenuPaneID(), a);
    EXPECT_FALSE(model->isNewTabMenuOpen());
    model->togglePaneAgentMenu(b, {640, 480});
    EXPECT_EQ(model->paneAgentMenuPaneID(), b);
    EXPECT_EQ(model->paneAgentMenuGridSize(), QSizeF(640, 480));
    model->togglePaneAgentMenu(b, {640, 480});
    EXPECT_EQ(model->paneAgentMenuPaneID(), std::nullopt);
}

} // namespace
} // namespace kelvra
