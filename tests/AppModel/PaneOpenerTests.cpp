// Opening panes of every kind from the model: file viewers over real files, git review panes over
// a real repository, the single-pane browser, swarm and race tabs, saving the focused file, the
// chat folder rule, and the file viewers' place in the layout file and titles.
#include "AppModelFixture.h"

#include "Settings/SettingsStore.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <filesystem>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

class PaneOpenerTest : public test::AppModelTest {
public:
    PaneOpenerTest() {
        terminal = PaneLeaf{Uuid::random(), PaneKind::terminal, std::nullopt};
        addSession(terminal.id, dir.path().string());
        workspace = test::workspaceOf({WorkspaceTab::PaneTab::forLeaf(terminal)});
        model->addWorkspace(workspace);
    }
    std::string file(const std::string& name, const std::string& content = "text\n") const {
        return dir.write(name, content).string();
    }
    // The file viewer pane of the pane tab at `index` (its first), and its model.
    Uuid viewerPane(std::size_t index) const {
        for (const PaneLeaf& leaf : workspace->paneTabs().at(index).paneTree.leaves()) {
            if (leaf.kind == PaneKind::fileViewer)
                return leaf.id;
        }
        ADD_FAILURE() << "no file viewer in pane tab " << index;
        return Uuid::random();
    }
    FileViewerModel& viewer(std::size_t index) const { return *model->fileViewerModels().find(viewerPane(index)); }
    FileDocument& selected(std::size_t index) const { return *viewer(index).selectedDocument(); }
    void waitLoaded(const FileDocument& document) const {
        ASSERT_TRUE(test::waitUntil([&] { return document.status() != FileDocument::Status::loading(); }));
    }

    test::TempDir dir;
    PaneLeaf terminal;
    std::shared_ptr<WorkspaceTab> workspace;
};

TEST_F(PaneOpenerTest, AFileOpensOnceAndIsBroughtForwardAfterwards) {
    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    model->setActiveAppPage(AppPage::dashboard);
    model->openFileViewer(a, 12);
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_EQ(model->activeAppPage(), std::nullopt);
    EXPECT_EQ(selected(1).path(), a);
    EXPECT_EQ(selected(1).pendingFocusLine(), 12);

    model->openFileViewer(b, std::nullopt); // another file: a pane tab of its own
    ASSERT_EQ(workspace->paneTabs().size(), 3u);
    EXPECT_EQ(selected(2).path(), b);

    workspace->setActivePaneTabIndex(0);
    const auto titles = model->paneTitleGeneration();
    model->openFileViewer(a, 40);
    EXPECT_EQ(workspace->paneTabs().size(), 3u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_EQ(workspace->focusedPaneID(), viewerPane(1));
    EXPECT_EQ(selected(1).pendingFocusLine(), 40);
    EXPECT_EQ(model->paneTitleGeneration(), titles + 1);
    model->openFileViewer(a, std::nullopt);
    EXPECT_EQ(selected(1).pendingFocusLine(), 40) << "without a line the pending line stays";
}

// Two editors of one file would each keep unsaved edits: a link or another spelling of the path
// selects the open document.
TEST_F(PaneOpenerTest, AFileReachedByAnotherPathSelectsTheOpenDocument) {
    const std::string a = file("sub/a.txt");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
    model->openFileViewer(a, std::nullopt);
    for (const fs::path& other : {dir.path() / "link" / "a.txt", dir.path() / "sub" / "." / "a.txt",
                                  dir.path() / "sub" / ".." / "sub" / "a.txt"}) {
        model->openFileViewer(other.string(), std::nullopt);
        EXPECT_EQ(workspace->paneTabs().size(), 2u) << other;
    }
}

TEST_F(PaneOpenerTest, OnlyTheFirstFileViewerOfAPaneTabIsSearched) {
    const std::string a = file("a.txt");
    const std::string c = file("c.txt");
    const PaneLeaf first{Uuid::random(), PaneKind::fileViewer, std::nullopt};
    const PaneLeaf second{Uuid::random(), PaneKind::fileViewer, std::nullopt};
    model->fileViewerModels().insert(first.id, std::make_unique<FileViewerModel>(std::vector{a}, std::nullopt));
    model->fileViewerModels().insert(second.id, std::make_unique<FileViewerModel>(std::vector{c}, std::nullopt));
    auto paneTabs = workspace->paneTabs();
    paneTabs.push_back(test::paneTabOf({first, second}));
    workspace->setPaneTabs(paneTabs);

    model->openFileViewer(c, 3);
    ASSERT_EQ(workspace->paneTabs().size(), 3u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 2);
    EXPECT_EQ(selected(2).pendingFocusLine(), 3);
    model->openFileViewer(a, std::nullopt);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
}

TEST_F(PaneOpenerTest, WithoutAnActiveWorkspaceNothingOpens) {
    model->setActiveTabIndex(5);
    model->openFileViewer(file("a.txt"), 1);
    test::GitRepoFixture repo;
    model->openGitReviewPane(repo.pathString(), std::nullopt, std::nullopt);
    EXPECT_EQ(workspace->paneTabs().size(), 1u);
    EXPECT_EQ(model->fileViewerModels().size(), 0u);
    EXPECT_EQ(model->gitReviewModels().size(), 0u);
}

TEST_F(PaneOpenerTest, AGitReviewSplitEndsAMaximisedView) {
    test::GitRepoFixture repo;
    const PaneLeaf other{Uuid::random(), PaneKind::terminal, std::nullopt};
    auto paneTab = test::paneTabOf({terminal, other});
    paneTab.maximizedPaneID = terminal.id;
    workspace->setPaneTabs({paneTab});

    EXPECT_EQ(model->openGitReviewSplit(Uuid::random(), repo.pathString()), std::nullopt);
    const auto pane = model->openGitReviewSplit(terminal.id, repo.pathString());
    ASSERT_TRUE(pane);
    const auto& shown = workspace->paneTabs().front();
    EXPECT_EQ(shown.maximizedPaneID, std::nullopt);
    EXPECT_EQ(shown.focusedPaneID, *pane);
    std::vector<Uuid> order;
    for (const PaneLeaf& leaf : shown.paneTree.leaves())
        order.push_back(leaf.id);
    EXPECT_EQ(order, (std::vector<Uuid>{terminal.id, *pane, other.id}));
    EXPECT_EQ(model->gitReviewModels().find(*pane)->repoPath(), repo.pathString());
}

TEST_F(PaneOpenerTest, TheReviewPaneOfARepositoryIsReusedWithItsMode) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a", "first");
    model->openGitReviewPane(repo.pathString(), DiffMode::commit("HEAD"), std::string("a.txt"));
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    const Uuid pane = workspace->paneTabs()[1].paneTree.leaves().front().id;
    GitReviewModel& review = *model->gitReviewModels().find(pane);
    EXPECT_EQ(review.diffMode(), DiffMode::commit("HEAD"));
    EXPECT_EQ(review.selectedPath(), "a.txt");

    struct Step {
        std::optional<DiffMode> mode;
        DiffMode after;
    };
    for (const Step& step : {Step{DiffMode::commit("HEAD"), DiffMode::commit("HEAD")},
                             Step{DiffMode::mainBranch("main"), DiffMode::mainBranch("main")},
                             Step{std::nullopt, DiffMode::mainBranch("main")}}) {
        workspace->setActivePaneTabIndex(0);
        const auto generation = review.loadGeneration();
        model->openGitReviewPane(repo.pathString(), step.mode, std::nullopt);
        EXPECT_EQ(workspace->paneTabs().size(), 2u);
        EXPECT_EQ(workspace->activePaneTabIndex(), 1);
        EXPECT_EQ(workspace->focusedPaneID(), pane);
        EXPECT_EQ(review.diffMode(), step.after);
        EXPECT_EQ(review.loadGeneration(), generation + 1) << "one reload: a switch or a refresh";
    }
}

TEST_F(PaneOpenerTest, SinglePaneTabsAreSelectedOrCreated) {
    model->openSwarmTab();
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    model->openRaceTab();
    workspace->setActivePaneTabIndex(0);
    model->openSwarmTab();
    EXPECT_EQ(workspace->paneTabs().size(), 3u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);

    // A browser inside a split is not the browser pane tab.
    const PaneLeaf split{Uuid::random(), PaneKind::browser, std::nullopt};
    auto paneTabs = workspace->paneTabs();
    paneTabs[0] = test::paneTabOf({terminal, split});
    workspace->setPaneTabs(paneTabs);
    model->openBrowserTab();
    ASSERT_EQ(workspace->paneTabs().size(), 4u);
    const PaneLeaf browser = workspace->paneTabs()[3].paneTree.leaves().front();
    EXPECT_EQ(browser.kind, PaneKind::browser);
    EXPECT_NE(model->browserModels().find(browser.id), nullptr);
}

TEST_F(PaneOpenerTest, WithoutAWorkspaceTheTabComesInANewOne) {
    model->setTabs({});
    model->openSwarmTab();
    ASSERT_EQ(model->tabs().size(), 1u);
    const auto& made = *model->tabs().front();
    EXPECT_EQ(model->activeTab().get(), &made);
    EXPECT_EQ(made.customTitle(), "Swarm");
    ASSERT_EQ(made.paneTabs().size(), 1u);
    EXPECT_EQ(made.paneTabs().front().paneTree.leaves().front().kind, PaneKind::swarm);
    EXPECT_EQ(made.paneTabs().front().customTitle, std::nullopt);
    EXPECT_EQ(made.originDirectory(), std::nullopt);
}

TEST_F(PaneOpenerTest, ActivatingAPaneTabOutsideTheStripDoesNothing) {
    model->openSwarmTab();
    for (const int index : {-1, 2}) {
        model->activatePaneTab(index);
        EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    }
    model->activatePaneTab(0);
    EXPECT_EQ(workspace->activePaneTabIndex(), 0);
}

TEST_F(PaneOpenerTest, SavingTheFocusedFile) {
    const std::string a = file("a.txt", "one\n");
    model->openFileViewer(a, std::nullopt);
    FileDocument& document = selected(1);
    waitLoaded(document);

    // Clean: nothing is written, so a change made outside stays.
    dir.write("a.txt", "outside\n");
    model->saveFocusedFileDocument();
    EXPECT_EQ(test::readFile(a), "outside\n");

    document.editorTextChanged("two\n");
    workspace->setActivePaneTabIndex(0);
    model->saveFocusedFileDocument(); // the terminal is focused: nothing
    EXPECT_EQ(test::readFile(a), "outside\n");
    workspace->setActivePaneTabIndex(1);
    model->saveFocusedFileDocument();
    EXPECT_EQ(test::readFile(a), "two\n");
    EXPECT_FALSE(document.isDirty());
    EXPECT_TRUE(model->toasts().empty());

    // A failed save says why, as an error.
    document.editorTextChanged("three\n");
    fs::remove_all(dir.path());
    model->saveFocusedFileDocument();
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_TRUE(model->toasts().front().text.starts_with("Save failed: ")) << model->toasts().front().text;
    EXPECT_GT(model->toasts().front().text.size(), std::string("Save failed: ").size());
    EXPECT_EQ(model->toasts().front().kind, ToastKind::error);
    EXPECT_TRUE(document.isDirty());
}

TEST_F(PaneOpenerTest, TheChatFolderIsAnExistingFolderElseHome) {
    const std::string home = DataPaths::homeDirectory().string();
    EXPECT_EQ(model->claudeChatWorkingDirectory(nullptr), home);
    EXPECT_EQ(model->claudeChatWorkingDirectory(workspace.get()), dir.path().string());

    test::TempDir origin;
    auto bare = test::workspaceOf({test::paneTabOf({PaneLeaf{Uuid::random(), PaneKind::swarm, std::nullopt}})});
    EXPECT_EQ(model->claudeChatWorkingDirectory(bare.get()), home);
    bare->setOriginDirectory(origin.path().string());
    EXPECT_EQ(model->claudeChatWorkingDirectory(bare.get()), origin.path().string());

    fs::remove_all(dir.path()); // the terminal's folder was deleted
    EXPECT_EQ(model->claudeChatWorkingDirectory(workspace.get()), home);
}

TEST_F(PaneOpenerTest, FileViewersAreTitledSavedRestoredAndReleased) {
    const std::string a = file("a.txt");
    const std::string b = file("b.md");
    model->openFileViewer(a, std::nullopt);
    const Uuid pane = viewerPane(1);
    EXPECT_EQ(model->paneDisplayTitle(pane, *workspace), "a.txt");
    viewer(1).setSelectedID(std::nullopt);
    EXPECT_EQ(model->paneDisplayTitle(pane, *workspace), "Files");

    // Two files, the second selected, written to the layout file and read back by a new model
    // (without the terminal, whose shell would start).
    workspace->setPaneTabs({workspace->paneTabs()[1]});
    model->fileViewerModels().insert(pane, std::make_unique<FileViewerModel>(std::vector{a, b}, b));
    model->persistSession();
    model->waitForLayoutWrites();
    model->closePane(pane);
    EXPECT_EQ(model->fileViewerModels().find(pane), nullptr);

    // The pane closed after the save; the file still holds it.
    AppModel restored(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    ASSERT_TRUE(restored.restoreSession());
    const FileViewerModel* back = restored.fileViewerModels().find(pane);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->documents().size(), 2u);
    EXPECT_EQ(back->documents()[0]->path(), a);
    EXPECT_EQ(back->selectedDocument()->path(), b);
    EXPECT_EQ(restored.paneDisplayTitle(pane, *restored.tabs().front()), "b.md");
}

} // namespace
} // namespace kelvra
