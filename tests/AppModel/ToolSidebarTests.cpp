// The tool sidebar: choosing tools, binding the git tool to the active workspace's repository with
// real git (roots, subfolders, linked worktrees, symlinks, plain and deleted folders), and the
// iOS app probe over fixture trees.
#include "AppModelFixture.h"
#include "StartupFixture.h"

#include "Process/ProcessRunner.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <filesystem>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

std::string realPath(const fs::path& path) {
    return fs::canonical(path).string();
}

class ToolSidebarTest : public test::AppModelTest {
public:
    // A workspace of one terminal pane in `directory` (which must exist when given), or of one
    // swarm pane without a terminal.
    std::shared_ptr<WorkspaceTab> addWorkspace(const std::optional<fs::path>& directory,
                                               const std::optional<std::string>& origin = std::nullopt) {
        const PaneLeaf leaf{Uuid::random(), directory ? PaneKind::terminal : PaneKind::swarm, std::nullopt};
        if (directory)
            addSession(leaf.id, directory->string());
        auto workspace = test::workspaceOf({WorkspaceTab::PaneTab::forLeaf(leaf)});
        workspace->setOriginDirectory(origin);
        model->addWorkspace(workspace);
        return workspace;
    }
    // Every background lookup started so far has ended and handed its answer to the model.
    static void settleBackgroundWork() {
        ProcessRunner::workerPool().waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const Toast& toast : model->toasts())
            texts.push_back(toast.text);
        return texts;
    }
    // Chooses the git tool and waits until its lookup has ended.
    void chooseGit() {
        model->selectSidebarTool(SidebarTool::git);
        settleBackgroundWork();
    }
};

TEST_F(ToolSidebarTest, ChoosingAPanelToolTogglesItAndStoresTheChoice) {
    addWorkspace(std::nullopt);
    model->selectSidebarTool(SidebarTool::files);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    EXPECT_EQ(model->settings().activeSidebarTool, SidebarTool::files);
    EXPECT_TRUE(model->settings().showToolSidebar);

    AppSettings hidden = model->settings();
    hidden.showToolSidebar = false;
    model->setSettings(hidden);
    model->selectSidebarTool(SidebarTool::files);
    EXPECT_EQ(model->activeSidebarTool(), std::nullopt);
    EXPECT_EQ(model->settings().activeSidebarTool, std::nullopt);
    EXPECT_FALSE(model->settings().showToolSidebar) << "closing a tool leaves the column as it was";
}

TEST_F(ToolSidebarTest, ActionEntriesLeaveTheToolAndTheColumnAlone) {
    const auto workspace = addWorkspace(std::nullopt);
    model->selectSidebarTool(SidebarTool::files);
    AppSettings hidden = model->settings();
    hidden.showToolSidebar = false;
    model->setSettings(hidden);

    model->selectSidebarTool(SidebarTool::browser);
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    const PaneLeaf browser = workspace->paneTabs()[1].paneTree.leaves().front();
    EXPECT_EQ(browser.kind, PaneKind::browser);
    EXPECT_NE(model->browserModels().find(browser.id), nullptr);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);

    model->selectSidebarTool(SidebarTool::simulator);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Opening iOS Simulator\u2026"});
    EXPECT_EQ(model->toasts().front().kind, ToastKind::success);

    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    EXPECT_FALSE(model->settings().showToolSidebar);
}

struct GitFolderRow {
    std::string name;
    // The folder of the terminal, made inside `repo`; returns it and the root git names.
    std::function<std::pair<fs::path, std::optional<std::string>>(const test::GitRepoFixture& repo,
                                                                  const test::TempDir& scratch)>
        make;
};

class GitToolFolders : public ToolSidebarTest, public testing::WithParamInterface<GitFolderRow> {};

TEST_P(GitToolFolders, BindsTheRepositoryOfTheTerminalsFolder) {
    test::GitRepoFixture repo;
    repo.commitFile("README.md", "x", "first");
    test::TempDir scratch;
    const auto [folder, root] = GetParam().make(repo, scratch);
    addWorkspace(folder);
    chooseGit();
    if (root) {
        ASSERT_NE(model->gitSidebar(), nullptr);
        EXPECT_EQ(model->gitSidebar()->repoPath(), *root);
        EXPECT_EQ(model->activeSidebarTool(), SidebarTool::git);
        EXPECT_TRUE(model->toasts().empty());
    } else {
        EXPECT_EQ(model->gitSidebar(), nullptr);
        EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
        EXPECT_EQ(toastTexts(), std::vector<std::string>{"Not a Git repository"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, GitToolFolders,
    testing::Values(
        GitFolderRow{"Root",
                     [](const test::GitRepoFixture& repo, const test::TempDir&) {
                         return std::pair(repo.path(), std::optional(realPath(repo.path())));
                     }},
        GitFolderRow{"SubfolderWithSpaces",
                     [](const test::GitRepoFixture& repo, const test::TempDir&) {
                         const fs::path folder = repo.path() / "src dir" / "deep er";
                         fs::create_directories(folder);
                         return std::pair(folder, std::optional(realPath(repo.path())));
                     }},
        GitFolderRow{"LinkedWorktree",
                     [](const test::GitRepoFixture& repo, const test::TempDir& scratch) {
                         const fs::path linked = scratch.path() / "linked tree";
                         repo.git({"worktree", "add", "-b", "side", linked.string()});
                         return std::pair(linked, std::optional(realPath(linked)));
                     }},
        GitFolderRow{"SymlinkedFolder",
                     [](const test::GitRepoFixture& repo, const test::TempDir& scratch) {
                         const fs::path link = scratch.path() / "link";
                         fs::create_directory_symlink(repo.path(), link);
                         return std::pair(link, std::optional(realPath(repo.path())));
                     }},
        GitFolderRow{"PlainFolder",
                     [](const test::GitRepoFixture&, const test::TempDir& scratch) {
                         return std::pair(scratch.path(), std::optional<std::string>());
                     }}),
    [](const auto& row) { return row.param.name; });

TEST_F(ToolSidebarTest, ADeletedFolderIsNoRepository) {
    test::GitRepoFixture repo;
    const fs::path folder = repo.path() / "gone";
    fs::create_directory(folder);
    addWorkspace(folder);
    fs::remove(folder);
    chooseGit();
    EXPECT_EQ(model->gitSidebar(), nullptr);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Not a Git repository"});
}

TEST_F(ToolSidebarTest, WithoutATerminalTheToolFallsBackToTheFiles) {
    addWorkspace(std::nullopt, "/");
    model->selectSidebarTool(SidebarTool::git);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"No terminal to locate a repository"});

    // Opening without the user (at start-up) says nothing.
    model->setActiveSidebarTool(SidebarTool::git);
    model->openGitSidebar(false);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    EXPECT_EQ(model->toasts().size(), 1u);

    // Outside a repository, likewise; with another tool shown the tool stays.
    test::TempDir plain;
    model->setTabs({});
    addWorkspace(plain.path());
    model->setActiveSidebarTool(SidebarTool::git);
    model->openGitSidebar(false);
    settleBackgroundWork();
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);
    model->setActiveSidebarTool(std::nullopt);
    model->openGitSidebar(true);
    settleBackgroundWork();
    EXPECT_EQ(model->activeSidebarTool(), std::nullopt);
    EXPECT_EQ(toastTexts().back(), "Not a Git repository");
}

TEST_F(ToolSidebarTest, ALookupOvertakenByAnotherToolIsDropped) {
    test::GitRepoFixture repo;
    addWorkspace(repo.path());
    model->selectSidebarTool(SidebarTool::git);
    model->selectSidebarTool(SidebarTool::files);
    settleBackgroundWork();
    EXPECT_EQ(model->gitSidebar(), nullptr);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::files);

    chooseGit();
    ASSERT_NE(model->gitSidebar(), nullptr);
    // Choosing it once more closes it and drops its model.
    model->selectSidebarTool(SidebarTool::git);
    EXPECT_EQ(model->activeSidebarTool(), std::nullopt);
    EXPECT_EQ(model->gitSidebar(), nullptr);
}

TEST_F(ToolSidebarTest, SwitchingWorkspacesRepointsTheGitTool) {
    test::GitRepoFixture first;
    test::GitRepoFixture second;
    fs::create_directory(second.path() / "sub");
    test::TempDir plain;
    addWorkspace(first.path());
    addWorkspace(second.path());
    addWorkspace(second.path() / "sub");
    addWorkspace(plain.path());
    chooseGit();
    ASSERT_NE(model->gitSidebar(), nullptr);
    EXPECT_EQ(model->gitSidebar()->repoPath(), realPath(first.path()));

    model->setActiveTabIndex(1);
    settleBackgroundWork();
    ASSERT_NE(model->gitSidebar(), nullptr);
    EXPECT_EQ(model->gitSidebar()->repoPath(), realPath(second.path()));
    const GitReviewModel* kept = model->gitSidebar();
    const auto generation = kept->loadGeneration();

    model->setActiveTabIndex(2); // the same repository: refreshed, not replaced
    settleBackgroundWork();
    EXPECT_EQ(model->gitSidebar(), kept);
    EXPECT_GT(model->gitSidebar()->loadGeneration(), generation);

    model->setActiveTabIndex(3); // no repository: the sidebar stays where it was
    settleBackgroundWork();
    EXPECT_EQ(model->gitSidebar(), kept);
    EXPECT_EQ(model->activeSidebarTool(), SidebarTool::git);
}

// A tree shaped like an iOS app project, inside a repository, with the terminal in a subfolder.
struct IOSFixture {
    IOSFixture() {
        repo.write("apps/ios/App.xcodeproj/project.pbxproj", "SDKROOT = iphoneos;");
        repo.commitAll("app");
        fs::create_directories(folder());
    }
    fs::path folder() const { return repo.path() / "docs"; }
    test::GitRepoFixture repo;
};

TEST_F(ToolSidebarTest, TheProbeCachesFoldersWithAnAppAndProbesOthersAgain) {
    IOSFixture app;
    test::TempDir plain;
    addWorkspace(app.folder());
    addWorkspace(plain.path());

    model->refreshSimulatorAvailability();
    EXPECT_EQ(model->iosDetectionInFlight(), std::set<std::string>{app.folder().string()});
    model->refreshSimulatorAvailability(); // one probe per folder at a time
    settleBackgroundWork();
    EXPECT_TRUE(model->iosDetectionInFlight().empty());
    EXPECT_EQ(model->iosAppRepoCache(), (std::map<std::string, bool>{{app.folder().string(), true}}));
    EXPECT_FALSE(model->simulatorAvailableInActiveWorkspace()) << "this platform cannot launch the Simulator";

    model->setActiveTabIndex(1);
    EXPECT_EQ(model->iosDetectionInFlight(), std::set<std::string>{plain.path().string()});
    settleBackgroundWork();
    EXPECT_EQ(model->iosAppRepoCache().size(), 1u) << "a folder without an app is not remembered";
    model->refreshSimulatorAvailability();
    EXPECT_EQ(model->iosDetectionInFlight(), std::set<std::string>{plain.path().string()});
    settleBackgroundWork();

    model->setActiveTabIndex(0); // from the cache, without a probe
    EXPECT_TRUE(model->iosDetectionInFlight().empty());
    model->setActiveTabIndex(0); // the same index: nothing runs
    EXPECT_TRUE(model->iosDetectionInFlight().empty());
}

// Where the Simulator can be launched, the answer becomes the published flag; an answer for a
// workspace the user has left is cached but not published.
TEST_F(ToolSidebarTest, WhereTheSimulatorLaunchesTheFlagFollowsTheActiveWorkspace) {
    model->setSimulatorLaunchAvailable(true);
    IOSFixture app;
    test::TempDir plain;
    addWorkspace(app.folder());
    addWorkspace(plain.path());
    int published = 0;
    QObject::connect(model.get(), &AppModel::simulatorAvailableInActiveWorkspaceChanged, [&] { ++published; });

    model->refreshSimulatorAvailability();
    EXPECT_FALSE(model->simulatorAvailableInActiveWorkspace());
    settleBackgroundWork();
    EXPECT_TRUE(model->simulatorAvailableInActiveWorkspace());
    model->setActiveTabIndex(1);
    EXPECT_FALSE(model->simulatorAvailableInActiveWorkspace());
    model->setActiveTabIndex(0);
    EXPECT_TRUE(model->simulatorAvailableInActiveWorkspace()) << "from the cache at once";
    EXPECT_EQ(published, 3);

    // A late answer: the probe of a new app folder ends after the user switched away.
    IOSFixture other;
    addWorkspace(other.folder());
    model->setActiveTabIndex(2);
    model->setActiveTabIndex(1);
    settleBackgroundWork();
    EXPECT_TRUE(model->iosAppRepoCache().contains(other.folder().string()));
    EXPECT_FALSE(model->simulatorAvailableInActiveWorkspace());

    model->setTabs({});
    model->refreshSimulatorAvailability();
    EXPECT_FALSE(model->simulatorAvailableInActiveWorkspace());
}

TEST_F(ToolSidebarTest, TheProbeFallsBackToTheOriginFolder) {
    IOSFixture app;
    addWorkspace(std::nullopt, app.folder().string());
    model->refreshSimulatorAvailability();
    settleBackgroundWork();
    EXPECT_TRUE(model->iosAppRepoCache().contains(app.folder().string()));

    addWorkspace(std::nullopt); // neither terminal nor origin
    model->setActiveTabIndex(1);
    EXPECT_TRUE(model->iosDetectionInFlight().empty());
}

TEST_F(ToolSidebarTest, AChangedActiveWorkspaceIsProbedOnceItSettles) {
    IOSFixture app;
    test::TempDir other;
    const auto active = addWorkspace(std::nullopt, app.folder().string());
    const auto background = addWorkspace(std::nullopt, other.path().string());

    background->setCustomTitle("elsewhere");
    scheduler->advance(AppModel::workspaceChangeDebounce);
    EXPECT_TRUE(model->iosDetectionInFlight().empty()) << "only the active workspace is probed";

    active->setCustomTitle("renamed");
    scheduler->advance(AppModel::workspaceChangeDebounce - std::chrono::milliseconds(1));
    EXPECT_TRUE(model->iosDetectionInFlight().empty());
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(model->iosDetectionInFlight(), std::set<std::string>{app.folder().string()});
    settleBackgroundWork();
}

// A git tool remembered from the last run opens on the restored workspace's repository, quietly.
class RememberedTool : public test::StartupTest {};

TEST_F(RememberedTool, AGitToolReopensOnTheRestoredRepository) {
    test::GitRepoFixture repo;
    const Uuid pane = Uuid::random();
    writeData("settings.json", R"({"activeSidebarTool": "git", "restoreSessionOnLaunch": true})");
    writeData("session_layout.json",
                      R"({"version": 1, "activeTabIndex": 0, "tabs": [{"paneTabs": [{"root": {"leaf": {"_0": {"id": ")" +
                          pane.toString() + R"(", "kind": "terminal", "workingDirectory": ")" + repo.pathString() +
                          R"("}}}}]}]})");
    AppModel& launched = launch();
    ASSERT_TRUE(test::waitUntil([&] { return launched.gitSidebar() != nullptr; }));
    EXPECT_EQ(launched.gitSidebar()->repoPath(), realPath(repo.path()));
    EXPECT_EQ(launched.activeSidebarTool(), SidebarTool::git);
    EXPECT_TRUE(launched.toasts().empty());
}

} // namespace
} // namespace kelvra
