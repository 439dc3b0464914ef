// Commands that act on the focused pane: the overlay test, find per pane kind (a terminal's find
// bar, a file viewer's editor), the prompt improver's target and the history popover.
#include "AppModelFixture.h"

#include "Settings/SettingsStore.h"
#include "support/TempDir.h"

#include <QObject>

namespace kelvra {
namespace {

// An editor's text view as the find command reaches it.
class RecordingTextView final : public QObject, public TextFinderTarget {
public:
    void performTextFinderAction(TextFinderAction action) override { actions.push_back(action); }
    std::vector<TextFinderAction> actions;
};

class FocusedPaneTest : public test::AppModelTest {
public:
    PaneLeaf leaf(PaneKind kind) {
        PaneLeaf made{Uuid::random(), kind, std::nullopt};
        if (kind == PaneKind::terminal)
            addSession(made.id, dir.path().string());
        if (kind == PaneKind::fileViewer)
            model->fileViewerModels().insert(made.id, std::make_unique<FileViewerModel>(std::vector<std::string>{},
                                                                                          std::nullopt));
        return made;
    }
    // A workspace of one pane tab per leaf, showing the first.
    std::shared_ptr<WorkspaceTab> addWorkspace(const std::vector<PaneLeaf>& leaves) {
        std::vector<WorkspaceTab::PaneTab> paneTabs;
        for (const PaneLeaf& each : leaves)
            paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(each));
        auto workspace = test::workspaceOf(paneTabs);
        model->addWorkspace(workspace);
        return workspace;
    }

    test::TempDir dir;
};

TEST_F(FocusedPaneTest, OverlaysAboveThePanes) {
    model->setActiveModal(AppModal(AppModal::ThemeChooser{}));
    EXPECT_FALSE(model->hasOverlayAboveContent()) << "a modal sheet does not count";
    const std::vector<std::function<void(AppModel&)>> overlays{
        [](AppModel& m) { m.setCommandPaletteOpen(true); },
        [](AppModel& m) { m.setNewTabMenuOpen(true); },
        [](AppModel& m) { m.setHistorySearchOpen(true); },
        [](AppModel& m) { m.setPaneAgentMenuPaneID(Uuid::random()); },
        [](AppModel& m) {
            m.setPendingPaneClose(PaneCloseRequest{Uuid::random(), PaneCloseRequest::Pane{Uuid::random()}, "Terminal",
                                                   "terminal.fill", 1, {}, true});
        },
        [](AppModel& m) { m.setPendingLinkOpen(TerminalLinkRequest{Uuid::random(), QUrl("https://x.test"), Uuid::random()}); },
    };
    for (std::size_t index = 0; index < overlays.size(); ++index) {
        SCOPED_TRACE(index);
        AppModel fresh(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        EXPECT_FALSE(fresh.hasOverlayAboveContent());
        overlays[index](fresh);
        EXPECT_TRUE(fresh.hasOverlayAboveContent());
    }
}

TEST_F(FocusedPaneTest, ClearingBlocksEmptiesOnlyTheFocusedTerminalsFinishedBlocks) {
    const PaneLeaf focused = leaf(PaneKind::terminal);
    const PaneLeaf other = leaf(PaneKind::terminal);
    const PaneLeaf browser = leaf(PaneKind::browser);
    const auto workspace = addWorkspace({focused, other, browser});
    Block finished;
    finished.command = "ls";
    finished.status = BlockStatus::finished(0);
    for (const PaneLeaf& each : {focused, other})
        model->terminalSessions().find(each.id)->seedRestoredBlocks({finished});

    model->clearFocusedTerminalBlocks();
    EXPECT_TRUE(model->terminalSessions().find(focused.id)->blocks().empty());
    EXPECT_EQ(model->terminalSessions().find(other.id)->blocks().size(), 1u);

    workspace->setActivePaneTabIndex(2); // a browser: nothing to clear
    model->clearFocusedTerminalBlocks();
    EXPECT_EQ(model->terminalSessions().find(other.id)->blocks().size(), 1u);
    EXPECT_TRUE(model->toasts().empty());
}

TEST_F(FocusedPaneTest, FindGoesToTheFocusedPanesKind) {
    const PaneLeaf terminal = leaf(PaneKind::terminal);
    const PaneLeaf viewer = leaf(PaneKind::fileViewer);
    const PaneLeaf browser = leaf(PaneKind::browser);
    const PaneLeaf review = leaf(PaneKind::gitReview);
    const auto workspace = addWorkspace({terminal, viewer, browser, review});

    model->performFindCommand();
    EXPECT_EQ(model->terminalFindPaneID(), terminal.id);
    EXPECT_EQ(model->terminalFindFocusToken(), 1);
    model->performFindCommand();
    EXPECT_EQ(model->terminalFindFocusToken(), 2);

    // A file viewer without its editor: nothing, not even a notice.
    workspace->setActivePaneTabIndex(1);
    model->performFindCommand();
    EXPECT_TRUE(model->toasts().empty());
    auto view = std::make_unique<RecordingTextView>();
    model->fileViewerModels().find(viewer.id)->editorHandle().setTextView(view.get());
    model->performFindCommand();
    model->editorPerformTextFinderAction(TextFinderAction::nextMatch);
    EXPECT_EQ(view->actions, (std::vector{TextFinderAction::showFindInterface, TextFinderAction::nextMatch}));
    view.reset();
    model->performFindCommand(); // the editor went away
    EXPECT_TRUE(model->toasts().empty());

    for (const int index : {2, 3}) {
        workspace->setActivePaneTabIndex(index);
        model->performFindCommand();
    }
    EXPECT_EQ(toastTexts(),
              (std::vector<std::string>{"Find isn't available in this pane", "Find isn't available in this pane"}));
    EXPECT_EQ(model->terminalFindFocusToken(), 2);
}

TEST_F(FocusedPaneTest, ThePromptImproverTargetsTheFocusedTerminalElseTheWorkspacesFirst) {
    model->openPromptImprover();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Open a terminal pane in this workspace to improve a prompt"});

    const PaneLeaf elsewhere = leaf(PaneKind::terminal);
    const PaneLeaf browser = leaf(PaneKind::browser);
    const PaneLeaf first = leaf(PaneKind::terminal);
    const PaneLeaf second = leaf(PaneKind::terminal);
    addWorkspace({browser, first, second});
    addWorkspace({elsewhere});
    addTracker(second.id).commandSubmitted("claude"); // agent panes come first among the targets

    model->openPromptImprover();
    ASSERT_TRUE(model->activeModal());
    EXPECT_EQ(*model->activeModal(), AppModal(AppModal::PromptImprover{second.id, std::nullopt}));

    model->tabs().front()->setActivePaneTabIndex(1);
    model->openPromptImprover();
    EXPECT_EQ(*model->activeModal(), AppModal(AppModal::PromptImprover{first.id, std::nullopt}));

    model->setActiveTabIndex(1);
    model->tabs()[1]->setPaneTabs({WorkspaceTab::PaneTab::forLeaf(leaf(PaneKind::swarm))});
    model->openPromptImprover(); // the only terminal is in another workspace
    EXPECT_EQ(toastTexts().size(), 2u);
    EXPECT_EQ(toastTexts().back(), "Open a terminal pane in this workspace to improve a prompt");
}

TEST_F(FocusedPaneTest, TheHistoryPopoverOpensOnTheFocusedTerminalsList) {
    const PaneLeaf agent = leaf(PaneKind::terminal);
    const PaneLeaf shell = leaf(PaneKind::terminal);
    const PaneLeaf browser = leaf(PaneKind::browser);
    addTracker(agent.id).commandSubmitted("claude");
    addTracker(shell.id).commandSubmitted("ls");
    const auto workspace = addWorkspace({agent, shell, browser});
    struct Row {
        int paneTab;
        std::optional<Uuid> pane;
        PaneCommandLog::Kind kind;
    };
    for (const Row& row : {Row{0, agent.id, PaneCommandLog::Kind::prompt}, Row{1, shell.id, PaneCommandLog::Kind::command},
                           Row{2, std::nullopt, PaneCommandLog::Kind::command}}) {
        SCOPED_TRACE(row.paneTab);
        workspace->setActivePaneTabIndex(row.paneTab);
        model->setHistorySearchOpen(false);
        model->setCommandPaletteOpen(true);
        model->setPaneAgentMenuPaneID(agent.id);
        model->openCommandHistory();
        EXPECT_EQ(model->historyPopoverPaneID(), row.pane);
        EXPECT_EQ(model->historyPopoverKind(), row.kind);
        EXPECT_TRUE(model->isHistorySearchOpen());
        EXPECT_FALSE(model->isCommandPaletteOpen());
        EXPECT_EQ(model->paneAgentMenuPaneID(), std::nullopt);
        EXPECT_FALSE(model->isNewTabMenuOpen());
    }
}

} // namespace
} // namespace kelvra
