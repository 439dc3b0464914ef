// Rearranging panes and pane tabs: maximising, moving and docking panes, renaming, switching and
// reordering pane tabs, and which of them save the layout.
#include "AppModelFixture.h"
#include "LayoutFileProbe.h"

#include "Workspaces/RowName.h"

#include <map>

namespace kelvra {
namespace {

using test::AppModelTest;

// Three panes A, B, C side by side in the first pane tab, and a one-pane second pane tab X.
class PaneMovesTest : public AppModelTest {
protected:
    PaneMovesTest() {
        const auto leaves = test::terminalLeaves(4);
        for (std::size_t i = 0; i < leaves.size(); ++i)
            letters[leaves[i].id] = "ABCX"[i];
        workspace = test::workspaceOf({test::paneTabOf({leaves[0], leaves[1], leaves[2]}), test::paneTabOf({leaves[3]})});
        model->addWorkspace(workspace);
        probe.settle();
    }

    Uuid pane(char letter) const {
        for (const auto& [id, name] : letters) {
            if (name == letter)
                return id;
        }
        return Uuid::random();
    }
    const WorkspaceTab::PaneTab& first() const { return workspace->paneTabs().front(); }
    // The first pane tab's arrangement with letters for ids, e.g. "horizontal(B,vertical(C,A))".
    std::string shape() const {
        std::string signature = first().paneTree.layoutSignature();
        for (const auto& [id, letter] : letters) {
            const std::string text = id.toString();
            for (auto at = signature.find(text); at != std::string::npos; at = signature.find(text))
                signature.replace(at, text.size(), std::string(1, letter));
        }
        return signature;
    }
    char letterOf(const std::optional<Uuid>& id) const { return id ? letters.at(*id) : '-'; }
    void setFirst(char focused, std::optional<char> maximized) {
        auto paneTabs = workspace->paneTabs();
        paneTabs.front().focusedPaneID = pane(focused);
        paneTabs.front().maximizedPaneID = maximized ? std::optional(pane(*maximized)) : std::nullopt;
        workspace->setPaneTabs(std::move(paneTabs));
        probe.settle();
    }
    // After setFirst('C', 'B'): a move focuses the moved pane, ends the maximised view and is
    // saved; a refused one changes and saves nothing.
    void expectRearranged(char moved, const std::string& expectedShape, bool changed) {
        EXPECT_EQ(shape(), expectedShape);
        EXPECT_EQ(letterOf(first().focusedPaneID), changed ? moved : 'C');
        EXPECT_EQ(letterOf(first().maximizedPaneID), changed ? '-' : 'B');
        EXPECT_EQ(probe.savedByTheOperation(), changed);
    }

    std::map<Uuid, char> letters;
    std::shared_ptr<WorkspaceTab> workspace;
    test::LayoutFileProbe probe{*model, *scheduler};
};

struct MoveRow {
    std::string name;
    char dragged;
    char target;
    std::optional<SplitDirection> edge; // none: the centre
    std::string shape;
    bool moved;
};

class PaneMove : public PaneMovesTest, public testing::WithParamInterface<MoveRow> {};

TEST_P(PaneMove, RearrangesWithinThePaneTab) {
    const MoveRow& row = GetParam();
    setFirst('C', 'B');
    model->movePane(pane(row.dragged), pane(row.target),
                    row.edge ? PaneDropZone::edge(*row.edge) : PaneDropZone::center());
    expectRearranged(row.dragged, row.shape, row.moved);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, PaneMove,
    testing::Values(MoveRow{"CentreSwaps", 'A', 'C', std::nullopt, "horizontal(C,B,A)", true},
                    MoveRow{"EdgeBelowTarget", 'A', 'C', SplitDirection::down, "horizontal(B,vertical(C,A))", true},
                    MoveRow{"EdgeRightOfLast", 'A', 'C', SplitDirection::right, "horizontal(B,C,A)", true},
                    MoveRow{"EdgeLeavingLayoutAloneSwaps", 'A', 'B', SplitDirection::left, "horizontal(B,A,C)", true},
                    MoveRow{"OntoItself", 'A', 'A', std::nullopt, "horizontal(A,B,C)", false},
                    MoveRow{"OntoAnotherPaneTab", 'A', 'X', std::nullopt, "horizontal(A,B,C)", false},
                    MoveRow{"UnknownPane", '?', 'A', std::nullopt, "horizontal(A,B,C)", false}),
    [](const auto& row) { return test::rowName(row); });

struct DockRow {
    std::string name;
    char pane;
    SplitDirection edge;
    std::string shape;
    bool moved;
};

class PaneDock : public PaneMovesTest, public testing::WithParamInterface<DockRow> {};

TEST_P(PaneDock, DocksAlongAnEdgeOfThePaneTab) {
    const DockRow& row = GetParam();
    setFirst('C', 'B');
    model->movePane(pane(row.pane), row.edge);
    expectRearranged(row.pane, row.shape, row.moved);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, PaneDock,
    testing::Values(DockRow{"Right", 'A', SplitDirection::right, "horizontal(B,C,A)", true},
                    DockRow{"Bottom", 'B', SplitDirection::down, "vertical(horizontal(A,C),B)", true},
                    DockRow{"WhereItAlreadyIs", 'A', SplitDirection::left, "horizontal(A,B,C)", false},
                    DockRow{"UnknownPane", '?', SplitDirection::up, "horizontal(A,B,C)", false}),
    [](const auto& row) { return test::rowName(row); });

struct MaximizeRow {
    std::string name;
    char focused;
    std::optional<char> maximized;
    char toggled;
    char focusedAfter;
    char maximizedAfter; // '-' for none
};

class PaneMaximize : public PaneMovesTest, public testing::WithParamInterface<MaximizeRow> {};

// Maximising is how the user looks at the tree: it is never saved.
TEST_P(PaneMaximize, TogglesTheOnePaneView) {
    const MaximizeRow& row = GetParam();
    setFirst(row.focused, row.maximized);
    model->toggleMaximizePane(pane(row.toggled));
    EXPECT_EQ(letterOf(first().focusedPaneID), row.focusedAfter);
    EXPECT_EQ(letterOf(first().maximizedPaneID), row.maximizedAfter);
    EXPECT_FALSE(probe.writtenWithin(AppModel::layoutSaveDelay));
}

INSTANTIATE_TEST_SUITE_P(AppModel, PaneMaximize,
                         testing::Values(MaximizeRow{"MaximisesAndFocuses", 'A', std::nullopt, 'B', 'B', 'B'},
                                         MaximizeRow{"SwitchesToAnotherPane", 'A', 'A', 'C', 'C', 'C'},
                                         MaximizeRow{"AgainShowsTheTreeKeepingFocus", 'C', 'B', 'B', 'C', '-'}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(PaneMovesTest, MaximisingALonePaneDoesNothing) {
    model->toggleMaximizePane(pane('X'));
    EXPECT_EQ(workspace->paneTabs()[1].maximizedPaneID, std::nullopt);
}

struct RenameRow {
    std::string name;
    std::string typed;
    std::optional<std::string> stored;
};

class PaneRename : public PaneMovesTest, public testing::WithParamInterface<RenameRow> {};

// Both renames trim spaces and tabs (not line breaks), clear the title when nothing is left, and
// save, even when the title stays the same.
TEST_P(PaneRename, TrimsAndSaves) {
    const RenameRow& row = GetParam();
    for (int round = 0; round < 2; ++round) {
        model->renamePane(pane('B'), row.typed);
        model->renamePaneTab(first().id, *workspace, row.typed);
        EXPECT_EQ(first().paneTree.leaf(pane('B'))->customTitle, row.stored);
        EXPECT_EQ(first().customTitle, row.stored);
        ASSERT_TRUE(probe.savedByTheOperation()) << "round " << round;
        const Json saved = probe.settledFile();
        const Json& paneTab = saved["tabs"][0]["paneTabs"][0];
        const Json& leaf = paneTab["root"]["branch"]["children"][1]["node"]["leaf"]["_0"];
        EXPECT_EQ(leaf.contains("customTitle") ? std::optional(leaf["customTitle"].get<std::string>()) : std::nullopt,
                  row.stored);
        EXPECT_EQ(paneTab.contains("customTitle") ? std::optional(paneTab["customTitle"].get<std::string>())
                                                  : std::nullopt,
                  row.stored);
        probe.settle();
    }
}

INSTANTIATE_TEST_SUITE_P(AppModel, PaneRename,
                         testing::Values(RenameRow{"Plain", "Server", "Server"},
                                         RenameRow{"SpacesAndTabsAround", " \tServer  ", "Server"},
                                         RenameRow{"LineBreaksKept", "\nServer\n", "\nServer\n"},
                                         RenameRow{"OnlySpacesClears", "   ", std::nullopt}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(PaneMovesTest, RenamingUnknownsChangesAndSavesNothing) {
    model->renamePane(Uuid::random(), "Server");
    model->renamePaneTab(Uuid::random(), *workspace, "Server");
    EXPECT_FALSE(probe.writtenWithin(std::chrono::seconds(5)));
}

struct PaneTabTitleRow {
    std::string name;
    std::optional<std::string> paneTabTitle;
    std::optional<std::string> paneTitle;
    bool focusInTree;
    std::string expected;
};

class PaneTabTitle : public AppModelTest, public testing::WithParamInterface<PaneTabTitleRow> {};

TEST_P(PaneTabTitle, OwnTitleThenFocusedPaneThenTab) {
    const PaneTabTitleRow& row = GetParam();
    PaneLeaf leaf{Uuid::random(), PaneKind::browser, row.paneTitle};
    WorkspaceTab::PaneTab paneTab = WorkspaceTab::PaneTab::forLeaf(leaf);
    paneTab.customTitle = row.paneTabTitle;
    if (!row.focusInTree)
        paneTab.focusedPaneID = Uuid::random();
    const auto workspace = test::workspaceOf({paneTab});
    EXPECT_EQ(model->paneTabTitle(paneTab, *workspace), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, PaneTabTitle,
    testing::Values(PaneTabTitleRow{"OwnTitle", "Build", "Docs", true, "Build"},
                    PaneTabTitleRow{"EmptyOwnTitleGivesThePanes", "", "Docs", true, "Docs"},
                    PaneTabTitleRow{"PaneKindWithoutTitles", std::nullopt, std::nullopt, true, "Browser"},
                    PaneTabTitleRow{"FocusedPaneMissing", "", "Docs", false, "Tab"}),
    [](const auto& row) { return test::rowName(row); });

struct SwitchRow {
    std::string name;
    int paneTabs;
    int active;
    bool byNumber;
    int value;
    int expected;
};

class PaneTabSwitch : public AppModelTest, public testing::WithParamInterface<SwitchRow> {};

// A switch leaves the open page; one that selects nothing leaves it open.
TEST_P(PaneTabSwitch, ByOffsetWrapsAndByNumberCaps) {
    const SwitchRow& row = GetParam();
    model->addWorkspace(test::workspaceWithPanes(std::vector<int>(std::size_t(row.paneTabs), 1)));
    const auto& workspace = model->tabs().front();
    workspace->setActivePaneTabIndex(row.active);
    model->openAppPage(AppPage::dashboard);
    if (row.byNumber)
        model->activatePaneTabByNumber(row.value);
    else
        model->activatePaneTabByDelta(row.value);
    EXPECT_EQ(workspace->activePaneTabIndex(), row.expected);
    EXPECT_EQ(model->activeAppPage().has_value(), row.expected == row.active);
}

INSTANTIATE_TEST_SUITE_P(AppModel, PaneTabSwitch,
                         testing::Values(SwitchRow{"BackFromFirstWraps", 4, 0, false, -1, 3},
                                         SwitchRow{"NineForwardWrapsTwice", 4, 0, false, 9, 1},
                                         SwitchRow{"ForwardOne", 4, 2, false, 1, 3},
                                         SwitchRow{"NumberNineIsTheLast", 3, 0, true, 9, 2},
                                         SwitchRow{"NumberPastTheEndIsTheLast", 3, 0, true, 5, 2},
                                         SwitchRow{"NumberOne", 3, 2, true, 1, 0},
                                         SwitchRow{"NumberZeroSelectsNothing", 3, 1, true, 0, 1},
                                         SwitchRow{"NegativeNumberSelectsNothing", 3, 1, true, -2, 1}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(AppModelTest, SelectingAPaneTabByIndexIgnoresIndexesOutside) {
    model->addWorkspace(test::workspaceWithPanes({1, 1}));
    const auto& workspace = model->tabs().front();
    model->openAppPage(AppPage::dashboard);
    for (int index : {-1, 2})
        model->activatePaneTab(index, workspace.get());
    EXPECT_EQ(workspace->activePaneTabIndex(), 0);
    EXPECT_TRUE(model->activeAppPage().has_value());
    model->activatePaneTab(1);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_FALSE(model->activeAppPage().has_value());
}

struct ReorderRow {
    std::string name;
    int moved;
    int before;
    std::vector<int> order; // original positions, in their new order
    bool saved;
};

class PaneTabMove : public AppModelTest, public testing::WithParamInterface<ReorderRow> {};

// The pane tab that was selected (the third) stays selected wherever it lands.
TEST_P(PaneTabMove, TakesTheOthersPlaceKeepingTheSelection) {
    const ReorderRow& row = GetParam();
    model->addWorkspace(test::workspaceWithPanes({1, 1, 1, 1}));
    WorkspaceTab& workspace = *model->tabs().front();
    workspace.setActivePaneTabIndex(2);
    std::vector<Uuid> ids;
    for (const auto& paneTab : workspace.paneTabs())
        ids.push_back(paneTab.id);
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();

    // What each observer of the pane tabs sees selected: the views drop a pane tab's cards (and
    // their terminals) whenever another one shows selected, even for a moment.
    std::vector<Uuid> seenSelected;
    for (auto signal : {&WorkspaceTab::paneTabsChanged, &WorkspaceTab::activePaneTabIndexChanged})
        QObject::connect(&workspace, signal, [&] { seenSelected.push_back(workspace.activePaneTab()->id); });

    const auto idAt = [&](int position) { return position < 0 ? Uuid::random() : ids[std::size_t(position)]; };
    model->movePaneTab(idAt(row.moved), idAt(row.before), workspace);
    EXPECT_EQ(seenSelected, std::vector<Uuid>(row.saved ? 2 : 0, ids[2]));
    std::vector<int> order;
    for (const auto& paneTab : workspace.paneTabs())
        order.push_back(int(std::find(ids.begin(), ids.end(), paneTab.id) - ids.begin()));
    EXPECT_EQ(order, row.order);
    EXPECT_EQ(workspace.activePaneTab()->id, ids[2]);
    EXPECT_EQ(probe.savedByTheOperation(), row.saved);
}

INSTANTIATE_TEST_SUITE_P(AppModel, PaneTabMove,
                         testing::Values(ReorderRow{"FirstOntoThird", 0, 2, {1, 2, 0, 3}, true},
                                         ReorderRow{"FourthOntoSecond", 3, 1, {0, 3, 1, 2}, true},
                                         ReorderRow{"SelectedOntoFirst", 2, 0, {2, 0, 1, 3}, true},
                                         ReorderRow{"OntoItself", 1, 1, {0, 1, 2, 3}, false},
                                         ReorderRow{"UnknownTarget", 1, -1, {0, 1, 2, 3}, false}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
