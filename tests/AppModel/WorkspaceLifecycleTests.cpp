// Opening workspaces with real terminal panes, shells that end and close their panes, and what a
// released pane leaves behind.
#include "LayoutFileProbe.h"
#include "TerminalPaneFixture.h"

#include "Workspaces/RowName.h"
#include "support/QtWait.h"

#include <filesystem>

namespace kelvra {
namespace {

using test::TerminalPaneTest;

class LifecycleTest : public TerminalPaneTest {
protected:
    test::LayoutFileProbe probe{*model, *scheduler};
};

struct AddTabRow {
    std::string name;
    bool withFolder;
    bool focus;
    bool nativeTerminal;
};

class AddTab : public LifecycleTest, public testing::WithParamInterface<AddTabRow> {};

// The new workspace's one pane runs a shell; its origin is where that shell starts. Shown at once
// it closes the open page; in the background both the shown workspace and the page stay.
TEST_P(AddTab, OpensOneTerminalWorkspace) {
    const AddTabRow& row = GetParam();
    openPane();
    model->openAppPage(AppPage::dashboard);
    probe.settle();
    const std::optional<std::string> folder =
        row.withFolder ? std::optional(workFolder().string()) : std::nullopt;
    const auto workspace = model->addTab(folder, row.focus, row.nativeTerminal);

    ASSERT_EQ(model->tabs().size(), 2U);
    EXPECT_EQ(model->tabs().back(), workspace);
    ASSERT_EQ(workspace->paneTabs().size(), 1U);
    const WorkspaceTab::PaneTab& paneTab = workspace->paneTabs().front();
    ASSERT_TRUE(paneTab.paneTree.isLeaf());
    const PaneLeaf leaf = *paneTab.paneTree.asLeaf();
    EXPECT_EQ(leaf.kind, PaneKind::terminal);
    EXPECT_EQ(paneTab.focusedPaneID, leaf.id);
    EXPECT_EQ(paneTab.maximizedPaneID, std::nullopt);
    EXPECT_FALSE(workspace->crewExempt());
    EXPECT_EQ(workspace->customTitle(), std::nullopt);
    EXPECT_EQ(model->activeTabIndex(), row.focus ? 1 : 0);
    EXPECT_EQ(model->activeAppPage().has_value(), !row.focus);

    TerminalSession& shell = session(leaf.id);
    EXPECT_EQ(shell.isNativeTerminal(), row.nativeTerminal);
    EXPECT_EQ(workspace->originDirectory(), shell.workingDirectory());
    if (row.withFolder) {
        EXPECT_EQ(shell.workingDirectory(), workFolder().string());
    }
    waitForShell(leaf.id);
    EXPECT_EQ(probe.settledFile()["tabs"][1]["originDirectory"], shell.workingDirectory());
}

INSTANTIATE_TEST_SUITE_P(AppModel, AddTab,
                         testing::Values(AddTabRow{"ShownInAFolder", true, true, false},
                                         AddTabRow{"InTheBackground", true, false, false},
                                         AddTabRow{"WithoutAFolder", false, true, false},
                                         AddTabRow{"NativeTerminal", true, false, true}),
                         [](const auto& row) { return test::rowName(row); });

// Two workspaces of one folder share its group, the second at the end of the group's block.
TEST_F(LifecycleTest, SameFolderTwiceSharesOneGroup) {
    const test::TempDir other;
    model->addTab(workFolder().string(), true, false);
    model->addTab(other.path().string(), true, false);
    const auto second = model->addTab(workFolder().string(), true, false);
    ASSERT_EQ(model->groups().size(), 2U);
    EXPECT_EQ(model->tabs()[1], second);
    EXPECT_EQ(model->tabs()[0]->groupID(), second->groupID());
    EXPECT_EQ(model->activeTab(), second);
    EXPECT_EQ(model->group(*second->groupID())->name, workFolder().filename().string());
}

TEST_F(LifecycleTest, AddTabToAGroupJoinsItAtTheEnd) {
    openPane();
    openPane();
    const Uuid first = model->tabs()[0]->id();
    model->createGroup(first);
    const Uuid group = *model->tabs()[0]->groupID();
    model->addTab(Uuid::random());
    EXPECT_EQ(model->tabs().size(), 2U);

    model->addTab(group);
    ASSERT_EQ(model->tabs().size(), 3U);
    EXPECT_EQ(model->tabs()[0]->id(), first);
    EXPECT_EQ(model->tabs()[1]->groupID(), group);
    EXPECT_EQ(model->activeTabIndex(), 1);
}

// An automation run opens behind the shown workspace, titled, out of the crew's reach, and its
// shell types the command.
TEST_F(LifecycleTest, AutomationRunOpensInTheBackgroundAndRunsItsCommand) {
    openPane();
    model->openAppPage(AppPage::routines);
    const auto marker = workFolder() / "ran";
    const auto pane = model->openAutomationRunTab(workFolder().string(), "Nightly lint", "touch ran");
    ASSERT_TRUE(pane);
    ASSERT_EQ(model->tabs().size(), 2U);
    const auto& workspace = model->tabs()[1];
    EXPECT_EQ(workspace->allLeafIDs(), std::vector<Uuid>{*pane});
    EXPECT_EQ(workspace->customTitle(), "Nightly lint");
    EXPECT_TRUE(workspace->crewExempt());
    EXPECT_EQ(workspace->originDirectory(), workFolder().string());
    EXPECT_EQ(model->activeTabIndex(), 0);
    EXPECT_EQ(model->activeAppPage(), AppPage::routines);
    EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(marker); }));
}

struct ShellExitRow {
    std::string name;
    std::vector<std::vector<int>> paneTabs; // pane numbers; pane 0 runs the shell that ends
    std::size_t workspacesAfter;
};

class ShellExit : public LifecycleTest, public testing::WithParamInterface<ShellExitRow> {};

// A shell that ends closes its pane, and with its last pane the pane tab and the workspace.
TEST_P(ShellExit, ClosesItsPane) {
    const ShellExitRow& row = GetParam();
    openPane();
    std::vector<Uuid> panes{Uuid::random(), Uuid::random(), Uuid::random()};
    std::vector<std::vector<Uuid>> layout;
    for (const auto& numbers : row.paneTabs) {
        layout.emplace_back();
        for (int number : numbers)
            layout.back().push_back(panes[std::size_t(number)]);
    }
    addWorkspaceOf(layout);
    model->registerTerminal(panes[0], workFolder().string(), std::nullopt, false, std::nullopt, {});
    waitForShell(panes[0]);
    session(panes[0]).submit("exit");
    ASSERT_TRUE(test::waitUntil([&] { return !model->locatePane(panes[0]); }));
    EXPECT_EQ(model->tabs().size(), row.workspacesAfter);
    EXPECT_FALSE(model->terminalSessions().contains(panes[0]));
}

INSTANTIATE_TEST_SUITE_P(AppModel, ShellExit,
                         testing::Values(ShellExitRow{"OneOfASplit", {{0, 1}}, 2},
                                         ShellExitRow{"LastOfAPaneTab", {{0}, {1}}, 2},
                                         ShellExitRow{"LastOfTheWorkspace", {{0}}, 1}),
                         [](const auto& row) { return test::rowName(row); });

// Each step of a pane's release, seen from the signals it sends: the session is gone before the
// find bar closes, the tracker, login records and glow after it, the agent count rises last; and
// afterwards nothing of the pane is left, its scrollback file included.
TEST_F(LifecycleTest, ReleaseDropsEverythingInOrder) {
    const Uuid pane = Uuid::random();
    const Uuid other = Uuid::random();
    addWorkspaceOf({{pane, other}});
    model->registerTerminal(pane, workFolder().string(), std::nullopt, false, std::nullopt, {});
    waitForShell(pane);
    run(pane, "echo kept");
    model->persistBlocks(pane);
    model->waitForScrollbackWrites();
    const auto scrollback = model->blockStore().fileFor(pane);
    ASSERT_TRUE(std::filesystem::exists(scrollback));
    model->paneAgentAccounts()[pane] = PaneAgentAccount{};
    model->gitReviewModels().insert(pane, std::make_unique<GitReviewModel>(workFolder().string()));
    model->markPaneArrival(pane, Color::grey(1));
    model->setTerminalFindPaneID(pane);
    model->setPaneAgentMenuPaneID(pane);
    const auto generation = model->agentStateGeneration();

    std::vector<std::string> seen;
    const auto state = [&](const std::string& step) {
        seen.push_back(step + (model->terminalSessions().contains(pane) ? " session" : "") +
                       (model->agentTrackers().contains(pane) ? " tracker" : "") +
                       (model->paneAccountSpawns().contains(pane) ? " spawn" : "") +
                       (model->paneAgentAccounts().contains(pane) ? " account" : "") +
                       (model->paneArrivals().contains(pane) ? " glow" : "") +
                       (model->gitReviewModels().contains(pane) ? " review" : "") +
                       (model->terminalFindPaneID() ? " find" : ""));
    };
    QObject::connect(model.get(), &AppModel::paneAgentMenuPaneIDChanged, [&] { state("menu"); });
    QObject::connect(model.get(), &AppModel::terminalFindPaneIDChanged, [&] { state("find"); });
    QObject::connect(model.get(), &AppModel::paneArrivalsChanged, [&] { state("glow"); });
    QObject::connect(model.get(), &AppModel::agentStateGenerationChanged, [&] { state("agents"); });
    model->closePane(pane);
    EXPECT_EQ(seen, (std::vector<std::string>{"menu session tracker spawn account glow review find",
                                              "find tracker spawn account glow review", "glow review", "agents"}));
    EXPECT_EQ(model->agentStateGeneration(), generation + 1);
    model->waitForScrollbackWrites();
    EXPECT_FALSE(std::filesystem::exists(scrollback));
    EXPECT_TRUE(model->locatePane(other));
}

} // namespace
} // namespace kelvra
