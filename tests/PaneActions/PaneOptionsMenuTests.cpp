#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QDesktopServices>
#include <QTcpServer>

#include "Crew/CrewStore.h"
#include "OpenedUrls.h"
#include "PaneActions/PaneActionHooks.h"
#include "PaneActionsFixture.h"
#include "Settings/SettingsStore.h"
#include "core/StoreFile.h"
#include "support/GitRepoFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"
#include "WorkspaceFixture.h"

namespace kelvra {
namespace {

using test::LoopbackHttpServer;

class PaneOptions : public test::PaneActionsTest {
protected:
    PaneOptions() {
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    }
    ~PaneOptions() override { PaneActionHooks::shared() = {}; }

    // A workspace of three panes in a crew: the first the orchestrator, then two workers.
    std::vector<Uuid> seatCrew() {
        auto workspace = test::workspaceWithPanes({3});
        const std::vector<Uuid> panes = workspace->allLeafIDs();
        std::vector<CrewMember> members;
        for (std::size_t i = 0; i < panes.size(); ++i) {
            CrewMember member;
            member.paneID = panes[i];
            member.name = std::vector<std::string>{"Ada", "Bo", "Cy"}[i];
            member.role = i == 0 ? CrewRole::orchestrator : CrewRole::worker;
            member.agent = CLIAgent::claude;
            members.push_back(member);
        }
        CrewStore(DataPaths::configDirectory() / "crew.json").save(members);
        model.reset();
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        model->addWorkspace(workspace);
        for (const Uuid& pane : panes)
            addSession(pane, workFolder().string());
        model->crew().start();
        return panes;
    }
};

std::vector<std::string> menuOf(const std::string& header, bool withOrchestrator, const std::string& lineCount) {
    std::vector<std::string> lines{"# Terminal \u2014 " + header, "Rename pane... [pencil]"};
    if (withOrchestrator)
        lines.push_back("Make orchestrator [crown]");
    for (const char* line :
         {"---",
          "Generate handoff [arrow.left.arrow.right] > Claude Code; Codex; Gemini CLI; Cursor; OpenCode;",
          "Restore context from memory [brain]", "Recycle context (distill + clear) [arrow.3.trianglepath]",
          "Create Git worktree... [arrow.triangle.branch]", "Open Git panel [sidebar.left]", "---",
          "Copy current path [doc.on.doc]"})
        lines.emplace_back(line);
    lines.push_back("Copy output (" + lineCount + ") [doc.on.clipboard] > 100; 200; 500; All;");
    lines.emplace_back("Open current directory [folder]");
    return lines;
}

TEST_F(PaneOptions, OnlyACrewWorkerOffersToBecomeOrchestrator) {
    const std::vector<Uuid> panes = seatCrew();
    const std::string folder = DataPaths::abbreviatingHome(workFolder().string());
    EXPECT_EQ(outline(entries(panes[0])), menuOf(folder, false, "200")) << "the orchestrator";
    EXPECT_EQ(outline(entries(panes[1])), menuOf(folder, true, "200")) << "a worker";

    choose(panes[1], {"Make orchestrator"});
    EXPECT_EQ(model->crew().orchestrator(model->tabs().front()->id())->name, "Bo");
    EXPECT_EQ(outline(entries(panes[1])), menuOf(folder, false, "200"));
    EXPECT_EQ(outline(entries(panes[0])), menuOf(folder, true, "200")) << "demoted to a worker";

    const Uuid outside = Uuid::random();
    addSessionPanes({outside}, workFolder().string());
    EXPECT_EQ(outline(entries(outside)), menuOf(folder, false, "200"));
}

struct ShortDirectoryRow {
    std::string name;
    std::function<std::string(const std::string& home)> directory;
    std::function<std::string(const std::string& home)> shown;
};

class PaneOptionsShortDirectory : public PaneOptions, public testing::WithParamInterface<ShortDirectoryRow> {};

TEST_P(PaneOptionsShortDirectory, AbbreviatesTheHomeFolderOnlyAtAComponentBoundary) {
    const std::string home = test::testHome().string();
    const std::filesystem::path directory = GetParam().directory(home);
    std::filesystem::create_directories(directory);
    const Uuid pane = Uuid::random();
    addWorkspaceOf({{pane}});
    addSession(pane, directory.string());
    EXPECT_EQ(PaneOptionsMenu(*model, pane).shortCWD(), GetParam().shown(home));
    EXPECT_EQ(entries(pane).front().title, "Terminal \u2014 " + GetParam().shown(home));
    if (GetParam().name == "SiblingSharingThePrefix")
        std::filesystem::remove_all(home + "ice");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PaneOptionsShortDirectory,
    testing::Values(ShortDirectoryRow{"Home", [](const std::string& h) { return h; }, [](const std::string&) { return "~"; }},
                    ShortDirectoryRow{"BelowHome", [](const std::string& h) { return h + "/x"; },
                                      [](const std::string&) { return "~/x"; }},
                    ShortDirectoryRow{"Outside", [](const std::string&) { return "/tmp"; },
                                      [](const std::string&) { return "/tmp"; }},
                    ShortDirectoryRow{"SiblingSharingThePrefix", [](const std::string& h) { return h + "ice/x"; },
                                      [](const std::string& h) { return h + "ice/x"; }}),
    [](const auto& info) { return info.param.name; });

TEST_F(PaneOptions, WithoutASessionOnlyRenameAndTheModelsActionsWork) {
    const Uuid pane = Uuid::random();
    addWorkspaceOf({{pane}});
    test::OpenedUrls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    setClipboard("untouched");
    const AppSettings before = model->settings();

    EXPECT_EQ(entries(pane).front().title, "Terminal \u2014 ");
    for (const std::vector<std::string>& titles :
         std::vector<std::vector<std::string>>{{"Generate handoff", "Codex"},
                                               {"Create Git worktree..."},
                                               {"Open Git panel"},
                                               {"Copy current path"},
                                               {"Copy output (200)", "500"},
                                               {"Copy output (200)", "All"},
                                               {"Open current directory"}})
        choose(pane, titles);
    choose(pane, {"Rename pane..."});
    choose(pane, {"Restore context from memory"});
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler("file");

    EXPECT_EQ(renames, 1);
    EXPECT_TRUE(model->toasts().empty());
    EXPECT_EQ(model->activeModal(), std::nullopt);
    EXPECT_EQ(model->settings().copyOutputLineCount, before.copyOutputLineCount);
    EXPECT_EQ(clipboard(), "untouched");
    EXPECT_TRUE(opened.urls.empty());
}

TEST_F(PaneOptions, CopiesPathAndOutputAndRemembersTheLineCount) {
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "seq 1 30");
    const std::string thirty = [] {
        std::string text;
        for (int i = 1; i <= 30; ++i)
            text += (i > 1 ? "\n" : "") + std::to_string(i);
        return text;
    }();

    choose(pane, {"Copy current path"});
    EXPECT_EQ(clipboard(), session(pane).workingDirectory());
    EXPECT_NE(toastWithText("Path copied"), nullptr);

    choose(pane, {"Copy output (200)", "100"});
    EXPECT_EQ(clipboard(), thirty) << "fewer lines than asked: all of them";
    const Toast* copied = toastWithText("Last 100 lines copied");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->kind, ToastKind::success);
    EXPECT_TRUE(test::waitUntil([] {
        const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
        return bytes && StoreFile::parse(*bytes).value("copyOutputLineCount", 0) == 100;
    })) << "settings.json never held the line count";
    EXPECT_EQ(outline(entries(pane))[10], "Copy output (100) [doc.on.clipboard] > 100; 200; 500; All;");

    setClipboard("");
    choose(pane, {"Copy output (100)", "All"});
    EXPECT_EQ(clipboard(), thirty);
    EXPECT_NE(toastWithText("All output copied"), nullptr);
    EXPECT_EQ(model->settings().copyOutputLineCount, 100);
}

TEST_F(PaneOptions, WorktreeAndFolderActionsUseTheSessionsDirectory) {
    const Uuid pane = Uuid::random();
    addSessionPanes({pane}, workFolder().string());
    test::OpenedUrls opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");

    choose(pane, {"Create Git worktree..."});
    ASSERT_TRUE(model->activeModal());
    EXPECT_EQ(*model->activeModal(), AppModal(AppModal::NewWorktree{pane, workFolder().string()}));

    choose(pane, {"Open current directory"});
    // A name the terminal reported that is a file, or a folder that is gone, is never handed over.
    const std::filesystem::path becomesFile = workFolder() / "run.sh";
    const std::filesystem::path removed = workFolder() / "gone";
    std::filesystem::create_directories(becomesFile);
    std::filesystem::create_directories(removed);
    const Uuid filePane = Uuid::random();
    const Uuid removedPane = Uuid::random();
    addWorkspaceOf({{filePane, removedPane}});
    addSession(filePane, becomesFile.string());
    addSession(removedPane, removed.string());
    std::filesystem::remove(becomesFile);
    test::runProgram({"/usr/bin/touch", becomesFile.string()}, workFolder());
    std::filesystem::remove(removed);
    choose(filePane, {"Open current directory"});
    choose(removedPane, {"Open current directory"});
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(opened.urls, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(workFolder().string()))});
}

TEST_F(PaneOptions, GitPanelOpensTheRepositoryOfASubfolderElseSaysItIsNone) {
    test::GitRepoFixture repo;
    repo.commitFile("src/a.txt", "a\n", "Start");
    const Uuid inRepo = Uuid::random();
    const Uuid plain = Uuid::random();
    const Uuid deleted = Uuid::random();
    const std::filesystem::path gone = workFolder() / "gone";
    std::filesystem::create_directories(gone);
    addWorkspaceOf({{inRepo, plain, deleted}});
    addSession(inRepo, (repo.path() / "src").string());
    addSession(plain, workFolder().string());
    addSession(deleted, gone.string());
    std::filesystem::remove(gone);

    choose(inRepo, {"Open Git panel"});
    ASSERT_TRUE(test::waitUntil([&] { return model->gitReviewModels().size() == 1; }));
    const auto& [reviewPane, review] = *model->gitReviewModels().begin();
    EXPECT_EQ(review->repoPath(), std::filesystem::canonical(repo.path()).string());
    const auto leaves = model->tabs().front()->allLeafIDs();
    EXPECT_EQ(leaves, (std::vector<Uuid>{inRepo, reviewPane, plain, deleted})) << "split beside the pane";

    std::size_t refusals = 0;
    for (const Uuid& pane : {plain, deleted}) {
        choose(pane, {"Open Git panel"});
        ++refusals;
        ASSERT_TRUE(test::waitUntil([&] {
            const std::vector<std::string> texts = toastTexts();
            return std::count(texts.begin(), texts.end(), "Not a Git repository") == long(refusals);
        }));
        EXPECT_EQ(toastWithText("Not a Git repository")->kind, ToastKind::error);
    }
    EXPECT_EQ(model->gitReviewModels().size(), 1u);
}

} // namespace
} // namespace kelvra
