// Closing panes, pane tabs and workspaces: what is left on screen, what each closed pane leaves
// behind, close requests and their confirmation, with real shells where a process must end.
#include "AppModelFixture.h"
#include "LayoutFileProbe.h"

#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"
#include "support/ProcessProbe.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <signal.h>

#include <filesystem>
#include <map>

namespace kelvra {
namespace {

using test::AppModelTest;

// Letters for panes, pane tabs and workspaces, so a table can say what is left.
class ClosingTest : public AppModelTest {
protected:
    // A workspace whose pane tabs hold the given letters side by side, e.g. {"AB", "C"}.
    std::shared_ptr<WorkspaceTab> addWorkspace(char name, const std::vector<std::string>& paneTabs) {
        std::vector<WorkspaceTab::PaneTab> built;
        for (const std::string& panes : paneTabs) {
            std::vector<PaneLeaf> leaves;
            for (char letter : panes) {
                leaves.push_back({Uuid::random(), PaneKind::terminal, std::nullopt});
                names[leaves.back().id] = letter;
            }
            built.push_back(test::paneTabOf(leaves));
        }
        auto workspace = test::workspaceOf(std::move(built));
        names[workspace->id()] = name;
        model->addWorkspace(workspace);
        return workspace;
    }
    // Panes are named A to E, workspaces X to Z.
    Uuid id(char letter) const {
        for (const auto& [key, name] : names) {
            if (name == letter)
                return key;
        }
        return Uuid::random();
    }
    const WorkspaceTab::PaneTab& paneTabOf(char pane) const {
        const auto location = *model->locatePane(id(pane));
        return model->tabs()[std::size_t(location.first)]->paneTabs()[std::size_t(location.second)];
    }
    // "X[AB|C]* Y[D]": each workspace with its pane tabs' panes, "*" after the shown workspace.
    std::string screen() const {
        std::string text;
        for (std::size_t i = 0; i < model->tabs().size(); ++i) {
            const WorkspaceTab& workspace = *model->tabs()[i];
            text += text.empty() ? "" : " ";
            text += names.at(workspace.id());
            text += '[';
            for (std::size_t p = 0; p < workspace.paneTabs().size(); ++p) {
                text += p ? "|" : "";
                for (const Uuid& pane : workspace.paneTabs()[p].paneTree.leafIds())
                    text += names.at(pane);
            }
            text += ']';
            if (int(i) == model->activeTabIndex())
                text += '*';
        }
        return text;
    }

    std::map<Uuid, char> names;
    test::LayoutFileProbe probe{*model, *scheduler};
};

struct CloseTabRow {
    std::string name;
    int active;
    int closed;
    std::string screen;
};

class CloseWorkspace : public ClosingTest, public testing::WithParamInterface<CloseTabRow> {};

// The workspace on screen stays on screen when another one closes.
TEST_P(CloseWorkspace, KeepsTheShownWorkspaceShown) {
    const CloseTabRow& row = GetParam();
    addWorkspace('X', {"A"});
    addWorkspace('Y', {"B"});
    addWorkspace('Z', {"C"});
    model->setActiveTabIndex(row.active);
    probe.settle();
    model->closeTab(row.closed);
    EXPECT_EQ(screen(), row.screen);
    const bool closed = row.closed >= 0 && row.closed < 3;
    EXPECT_EQ(probe.savedByTheOperation(), closed);
    if (closed) {
        EXPECT_EQ(probe.settledFile()["tabs"].size(), 2U);
    }
}

INSTANTIATE_TEST_SUITE_P(AppModel, CloseWorkspace,
                         testing::Values(CloseTabRow{"FirstWhileLastShown", 2, 0, "Y[B] Z[C]*"},
                                         CloseTabRow{"FirstWhileSecondShown", 1, 0, "Y[B]* Z[C]"},
                                         CloseTabRow{"SecondWhileFirstShown", 0, 1, "X[A]* Z[C]"},
                                         CloseTabRow{"ShownMiddleShowsTheNext", 1, 1, "X[A] Z[C]*"},
                                         CloseTabRow{"ShownLastShowsTheNewLast", 2, 2, "X[A] Y[B]*"},
                                         CloseTabRow{"Negative", 1, -1, "X[A] Y[B]* Z[C]"},
                                         CloseTabRow{"PastTheEnd", 1, 3, "X[A] Y[B]* Z[C]"}),
                         [](const auto& row) { return test::rowName(row); });

struct ClosePaneTabRow {
    std::string name;
    int active;
    char closed; // the first pane of the pane tab that closes
    std::string screen;
    char shownPaneTab; // the first pane of the pane tab shown afterwards
};

class ClosePaneTab : public ClosingTest, public testing::WithParamInterface<ClosePaneTabRow> {};

// The selection stays on the same pane tab where it can; closing the shown one shows the one
// that took its place, or the new last one.
TEST_P(ClosePaneTab, KeepsTheSelectionWhereItCan) {
    const ClosePaneTabRow& row = GetParam();
    auto workspace = addWorkspace('X', {"AB", "C", "D", "E"});
    workspace->setActivePaneTabIndex(row.active);
    probe.settle();
    model->closePaneTab(paneTabOf(row.closed).id, *workspace);
    EXPECT_EQ(screen(), row.screen);
    EXPECT_EQ(names.at(workspace->activePaneTab()->paneTree.leafIds().front()), row.shownPaneTab);
    EXPECT_TRUE(probe.savedByTheOperation());
}

INSTANTIATE_TEST_SUITE_P(AppModel, ClosePaneTab,
                         testing::Values(ClosePaneTabRow{"FirstWhileThirdShown", 2, 'A', "X[C|D|E]*", 'D'},
                                         ClosePaneTabRow{"ShownMiddle", 1, 'C', "X[AB|D|E]*", 'D'},
                                         ClosePaneTabRow{"ShownLast", 3, 'E', "X[AB|C|D]*", 'D'},
                                         ClosePaneTabRow{"AfterTheShownOne", 0, 'D', "X[AB|C|E]*", 'A'}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(ClosingTest, ClosingTheLastPaneTabClosesTheWorkspace) {
    addWorkspace('X', {"A"});
    const auto workspace = addWorkspace('Y', {"B"});
    model->closePaneTab(paneTabOf('B').id, *workspace);
    model->closePaneTab(Uuid::random(), *model->tabs().front());
    EXPECT_EQ(screen(), "X[A]*");
}

TEST_F(ClosingTest, CloseOtherPaneTabsKeepsOnlyTheGivenOne) {
    const auto workspace = addWorkspace('X', {"A", "BC", "D"});
    addTracker(id('A'));
    addTracker(id('C'));
    model->closeOtherPaneTabs(Uuid::random(), *workspace);
    EXPECT_EQ(screen(), "X[A|BC|D]*");
    model->closeOtherPaneTabs(paneTabOf('B').id, *workspace);
    EXPECT_EQ(screen(), "X[BC]*");
    EXPECT_FALSE(model->agentTrackers().contains(id('A')));
    EXPECT_TRUE(model->agentTrackers().contains(id('C')));
}

struct ClosePaneRow {
    std::string name;
    char focused;
    std::optional<char> maximized;
    char closed;
    std::string screen;
    char focusedAfter;
    char maximizedAfter; // '-' for none
};

class ClosePaneInSplit : public ClosingTest, public testing::WithParamInterface<ClosePaneRow> {};

// The rest of the split fills the pane tab; focus moves only off the closed pane, and only the
// closed pane's maximised view ends.
TEST_P(ClosePaneInSplit, TheRestFillsThePaneTab) {
    const ClosePaneRow& row = GetParam();
    const auto workspace = addWorkspace('X', {"ABC", "D"});
    auto paneTabs = workspace->paneTabs();
    paneTabs[0].focusedPaneID = id(row.focused);
    paneTabs[0].maximizedPaneID = row.maximized ? std::optional(id(*row.maximized)) : std::nullopt;
    workspace->setPaneTabs(paneTabs);
    workspace->setActivePaneTabIndex(1);
    probe.settle();
    model->closePane(id(row.closed));
    EXPECT_EQ(screen(), row.screen);
    const auto& paneTab = workspace->paneTabs()[0];
    EXPECT_EQ(names.at(paneTab.focusedPaneID), row.focusedAfter);
    EXPECT_EQ(paneTab.maximizedPaneID ? names.at(*paneTab.maximizedPaneID) : '-', row.maximizedAfter);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_TRUE(probe.savedByTheOperation());
}

INSTANTIATE_TEST_SUITE_P(AppModel, ClosePaneInSplit,
                         testing::Values(ClosePaneRow{"FocusedMovesToTheFirst", 'B', std::nullopt, 'B', "X[AC|D]*", 'A', '-'},
                                         ClosePaneRow{"UnfocusedKeepsTheFocus", 'C', std::nullopt, 'A', "X[BC|D]*", 'C', '-'},
                                         ClosePaneRow{"MaximisedClosedShowsTheRest", 'B', 'B', 'B', "X[AC|D]*", 'A', '-'},
                                         ClosePaneRow{"OtherMaximisedStays", 'C', 'C', 'A', "X[BC|D]*", 'C', 'C'}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(ClosingTest, ClosingOneOfTwoCollapsesTheSplit) {
    addWorkspace('X', {"AB"});
    model->closePane(id('A'));
    EXPECT_TRUE(paneTabOf('B').paneTree.isLeaf());
}

// The last pane takes its pane tab, the last pane tab its workspace, the last workspace its
// group; nothing opens in their place.
TEST_F(ClosingTest, LastPanesTakeTheirContainersAlong) {
    const WorkspaceGroup group{Uuid::random(), "Solo", std::nullopt, false, std::nullopt};
    model->setGroups({group});
    addWorkspace('X', {"A", "B"});
    addWorkspace('Y', {"C"})->setGroupID(group.id);
    model->setActiveTabIndex(1);
    model->closePane(id('A'));
    EXPECT_EQ(screen(), "X[B] Y[C]*");
    model->closePane(id('C'));
    EXPECT_EQ(screen(), "X[B]*");
    EXPECT_TRUE(model->groups().empty());
    model->closePane(id('B'));
    model->closePane(Uuid::random());
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_EQ(model->activeTabIndex(), 0);
    EXPECT_FALSE(model->activeModal().has_value());
}

// A foreground program of the closed pane's shell ends with it.
TEST_F(ClosingTest, ClosedPanesShellAndItsForegroundProgramEnd) {
    const test::TempDir folder;
    const test::ScopedEnv shell("SHELL", "/bin/bash");
    addWorkspace('X', {"AB"});
    TerminalSession& session = addSession(id('A'), folder.path().string());
    const auto pidFile = folder.path() / "pid";
    session.start("sh -c 'echo $$ > " + pidFile.string() + "; exec sleep 1000'", {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return test::readFile(pidFile).ends_with('\n'); }));
    const pid_t program = std::stoi(test::readFile(pidFile));
    const pid_t shellProcess = session.pty().childPID();
    model->closePane(id('A'));
    EXPECT_TRUE(test::processEndsSoon(program));
    EXPECT_TRUE(test::processEndsSoon(shellProcess));
    EXPECT_FALSE(model->terminalSessions().contains(id('A')));
}

// Sessions are hung up before the container goes, and the container goes with its workspace.
TEST_F(ClosingTest, IsolatedWorkspaceLosesItsContainerAfterItsSessions) {
    const test::TempDir folder;
    const auto workspace = addWorkspace('X', {"A", "B"});
    workspace->setIsolationContainer("kelvra-iso-0123456789ab");
    addWorkspace('Y', {"C"});
    for (char pane : std::string("ABC"))
        addSession(id(pane), folder.path().string());
    std::vector<std::pair<std::string, std::size_t>> removed;
    model->setContainerRemover([&](const std::string& name) {
        removed.emplace_back(name, model->terminalSessions().size());
    });
    model->closePane(id('C'));
    model->closePane(id('A'));
    EXPECT_TRUE(removed.empty());
    model->closeTab(0);
    EXPECT_EQ(removed, (std::vector<std::pair<std::string, std::size_t>>{{"kelvra-iso-0123456789ab", 0}}));
}

struct RequestRow {
    std::string name;
    bool confirm;
    bool altHeld;
    bool wholePaneTab;
    bool asks;
};

class CloseRequest : public ClosingTest, public testing::WithParamInterface<RequestRow> {};

// Whether closing asks depends on the setting and on Alt alone, never on agents running.
TEST_P(CloseRequest, AsksOnlyWhileTheSettingIsOnAndAltIsUp) {
    const RequestRow& row = GetParam();
    AppSettings settings = model->settings();
    settings.confirmPaneClose = row.confirm;
    model->setSettings(settings);
    model->setOptionKeyProbe([&] { return row.altHeld; });
    const auto workspace = addWorkspace('X', {"AB", "C"});
    if (row.wholePaneTab)
        model->requestClosePaneTab(paneTabOf('A').id, *workspace);
    else
        model->requestClosePane(id('B'));
    EXPECT_EQ(model->pendingPaneClose().has_value(), row.asks);
    const std::string closed = row.wholePaneTab ? "X[C]*" : "X[A|C]*";
    EXPECT_EQ(screen(), row.asks ? "X[AB|C]*" : closed);
    model->confirmPendingPaneClose();
    EXPECT_EQ(screen(), closed);
    EXPECT_FALSE(model->pendingPaneClose().has_value());
}

INSTANTIATE_TEST_SUITE_P(AppModel, CloseRequest,
                         testing::Values(RequestRow{"PaneAsks", true, false, false, true},
                                         RequestRow{"PaneWithAltCloses", true, true, false, false},
                                         RequestRow{"PaneWithoutConfirmationCloses", false, false, false, false},
                                         RequestRow{"PaneTabAsks", true, false, true, true},
                                         RequestRow{"PaneTabWithAltCloses", true, true, true, false},
                                         RequestRow{"PaneTabWithoutConfirmationCloses", false, true, true, false}),
                         [](const auto& row) { return test::rowName(row); });

class CloseRequestContents : public ClosingTest {
protected:
    CloseRequestContents() { model->setOptionKeyProbe([] { return false; }); }
};

TEST_F(CloseRequestContents, LastPaneOfTheWorkspace) {
    addWorkspace('X', {"A"});
    model->requestClosePane(id('A'));
    const PaneCloseRequest& request = *model->pendingPaneClose();
    EXPECT_EQ(request.target, PaneCloseRequest::Target(PaneCloseRequest::Pane{id('A')}));
    EXPECT_EQ(request.title, "Terminal");
    EXPECT_EQ(request.icon, "terminal.fill");
    EXPECT_EQ(request.paneCount, 1);
    EXPECT_TRUE(request.activeAgents.empty());
    EXPECT_TRUE(request.closesWorkspace);
}

// Agents in tree order, one per pane that has one; a browser pane keeps its own icon.
TEST_F(CloseRequestContents, PaneTabOfThreeWithTwoAgents) {
    const auto workspace = addWorkspace('X', {"ABC", "D"});
    addTracker(id('C')).commandSubmitted("codex");
    addTracker(id('B')).commandSubmitted("ls");
    addTracker(id('A')).commandSubmitted("claude");
    model->renamePaneTab(paneTabOf('A').id, *workspace, "Agents");
    model->requestClosePaneTab(paneTabOf('A').id, *workspace);
    const PaneCloseRequest& request = *model->pendingPaneClose();
    EXPECT_EQ(request.target,
              PaneCloseRequest::Target(PaneCloseRequest::PaneTab{paneTabOf('A').id, workspace->id()}));
    EXPECT_EQ(request.title, "Agents");
    EXPECT_EQ(request.paneCount, 3);
    EXPECT_EQ(request.activeAgents, (std::vector<std::string>{"Claude Code", "Codex"}));
    EXPECT_FALSE(request.closesWorkspace);

    auto paneTabs = workspace->paneTabs();
    paneTabs[1].paneTree = paneTabs[1].paneTree.updatingLeaf(id('D'), [](PaneLeaf& leaf) { leaf.kind = PaneKind::browser; });
    workspace->setPaneTabs(paneTabs);
    model->requestClosePane(id('D'));
    EXPECT_EQ(model->pendingPaneClose()->icon, "globe");
    EXPECT_EQ(model->pendingPaneClose()->title, "Browser");
}

TEST_F(CloseRequestContents, ANewRequestReplacesTheOldOne) {
    addWorkspace('X', {"AB"});
    model->requestClosePane(id('A'));
    const PaneCloseRequest first = *model->pendingPaneClose();
    model->requestClosePane(id('A'));
    EXPECT_NE(*model->pendingPaneClose(), first);
    model->requestClosePane(Uuid::random());
    model->requestClosePaneTab(Uuid::random(), *model->tabs().front());
    EXPECT_EQ(model->pendingPaneClose()->target, first.target);
}

// A pending request goes when its target closes by another path, and stays when the pane only
// moved to another workspace.
TEST_F(CloseRequestContents, StaleRequestsAreDropped) {
    const auto workspace = addWorkspace('X', {"AB", "C"});
    addWorkspace('Y', {"D"});
    model->requestClosePane(id('A'));
    model->closePane(id('A'));
    EXPECT_FALSE(model->pendingPaneClose().has_value());

    model->requestClosePaneTab(paneTabOf('C').id, *workspace);
    model->closeTab(0);
    EXPECT_FALSE(model->pendingPaneClose().has_value());

    addWorkspace('Z', {"E"});
    model->requestClosePane(id('D'));
    auto moved = model->tabs()[0]->paneTabs();
    auto into = model->tabs()[1]->paneTabs();
    into[0].paneTree = into[0].paneTree.splitting(id('E'), SplitDirection::right, *moved[0].paneTree.leaf(id('D')));
    model->tabs()[1]->setPaneTabs(into);
    model->tabs()[0]->setPaneTabs({test::paneTabOf(test::terminalLeaves(1))});
    model->closeTab(0);
    ASSERT_TRUE(model->pendingPaneClose().has_value());
    model->confirmPendingPaneClose();
    EXPECT_EQ(screen(), "Z[E]*");
}

} // namespace
} // namespace kelvra
