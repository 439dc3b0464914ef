#include "CrewModelFixture.h"
#include "Agents/AgentPaneNames.h"
#include "Crew/CrewNaming.h"
#include "Settings/SettingsStore.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

namespace kelvra::test {

// Launch planning over the application model's own crew, with real git repositories for the
// workers that get their own worktree.
class CrewLaunchTest : public CrewModelTest {
public:
    CrewLaunchTest() {
        repo.write("README", "hello\n");
        repo.commitAll("first");
        workspace = addCrewWorkspace(4);
    }

    Uuid paneAt(int index) const { return pane(*workspace, index); }
    CrewModel::Prelaunch plan(int index, const std::optional<std::string>& directory,
                              const CrewLaunchOptions& options = {}) {
        return crew().planLaunch(paneAt(index), CLIAgent::claude, workspace->id(), true, directory, options);
    }
    static TerminalPrelaunchOutcome runStep(const CrewModel::Prelaunch& step) { return QCoro::waitFor(step()); }
    void setAutoWorktree(bool on) {
        AppSettings settings = model->settings();
        settings.crewAutoWorktree = on;
        model->setSettings(std::move(settings));
    }
    bool hasToast(const std::string& text) const {
        return std::any_of(model->toasts().begin(), model->toasts().end(),
                           [&](const Toast& toast) { return toast.text == text; });
    }

    GitRepoFixture repo;
    std::shared_ptr<WorkspaceTab> workspace;
};

TEST_F(CrewLaunchTest, TheFirstAgentLeadsLaterOnesWorkAndASecondPlanChangesNothing) {
    EXPECT_FALSE(plan(0, repo.pathString()));
    EXPECT_EQ(crew().member(paneAt(0))->role, CrewRole::orchestrator);
    const auto second = plan(1, std::nullopt);
    EXPECT_FALSE(second); // no folder: nothing to make a worktree from
    EXPECT_EQ(crew().member(paneAt(1))->role, CrewRole::worker);
    EXPECT_TRUE(crew().runtime().at(paneAt(1)).pendingUntil.has_value());

    const auto before = crew().members();
    EXPECT_FALSE(plan(1, repo.pathString()));
    EXPECT_EQ(crew().members(), before);
}

TEST_F(CrewLaunchTest, AnAssignmentAlwaysGivesAWorkerWithItsBrief) {
    plan(0, std::nullopt);
    const std::string ada = crew().member(paneAt(0))->name;
    CrewLaunchOptions options;
    options.requestedName = "Zed";
    options.assignment = CrewAssignment{paneAt(0), "Fix the parser\nand its tests"};
    setAutoWorktree(false);
    EXPECT_FALSE(plan(1, repo.pathString(), options));
    const auto worker = crew().member(paneAt(1));
    EXPECT_EQ(worker->name, "Zed");
    EXPECT_EQ(worker->role, CrewRole::worker);
    EXPECT_EQ(worker->assignedBy, ada);
    EXPECT_EQ(worker->task, "Fix the parser");
    EXPECT_EQ(crew().runtime().at(paneAt(1)).owesReportTo, paneAt(0));
    EXPECT_EQ(crew().runtime().at(paneAt(1)).pendingBrief, options.assignment);
}

TEST_F(CrewLaunchTest, AWorkerGetsItsOwnWorktreeUnlessItSharesTheCheckout) {
    plan(0, repo.pathString());
    CrewLaunchOptions shared;
    shared.placement = CrewPlacement::sameCheckout;
    EXPECT_FALSE(plan(1, repo.pathString(), shared));
    EXPECT_FALSE(crew().isPreparingWorktree(paneAt(1)));

    const auto step = plan(2, repo.pathString());
    ASSERT_TRUE(step);
    EXPECT_TRUE(crew().isPreparingWorktree(paneAt(2)));
    const TerminalPrelaunchOutcome outcome = runStep(step);
    const auto worker = crew().member(paneAt(2));
    ASSERT_TRUE(worker->worktree);
    EXPECT_EQ(outcome.workingDirectory, worker->worktree->path);
    EXPECT_TRUE(std::filesystem::is_directory(worker->worktree->path));
    EXPECT_FALSE(crew().isPreparingWorktree(paneAt(2)));

    // An orchestrator opened inside that worktree starts in the main checkout.
    crew().paneWillClose(paneAt(0));
    const auto lead = plan(3, worker->worktree->path + "/sub/..");
    ASSERT_TRUE(lead);
    EXPECT_EQ(crew().member(paneAt(3))->role, CrewRole::orchestrator);
    EXPECT_EQ(runStep(lead).workingDirectory, worker->worktree->repoRoot);
}

TEST_F(CrewLaunchTest, WithWorktreesOffAWorkerStartsInTheSourceFolder) {
    setAutoWorktree(false);
    plan(0, repo.pathString());
    EXPECT_FALSE(plan(1, repo.pathString()));
    EXPECT_FALSE(crew().member(paneAt(1))->worktree);
}

TEST_F(CrewLaunchTest, ThePreparingToastWaitsAndJoinsTheNames) {
    plan(0, repo.pathString());
    auto first = plan(1, repo.pathString());
    auto second = plan(2, repo.pathString());
    bool done1 = false;
    bool done2 = false;
    QCoro::connect(first(), model.get(), [&](TerminalPrelaunchOutcome) { done1 = true; });
    QCoro::connect(second(), model.get(), [&](TerminalPrelaunchOutcome) { done2 = true; });
    QCoreApplication::processEvents(); // both steps note their names
    ASSERT_EQ(crew().preparingNames().begin()->second.size(), 2u);
    advance(std::chrono::milliseconds(599));
    EXPECT_TRUE(shownToasts.empty());
    advance(std::chrono::milliseconds(1));
    const std::string joined = "Preparing worktrees for " + crew().member(paneAt(1))->name + " and " +
                               crew().member(paneAt(2))->name + "\u2026";
    EXPECT_TRUE(hasToast(joined));
    ASSERT_TRUE(waitUntil([&] { return done1 && done2; }));
    EXPECT_FALSE(hasToast(joined));
    EXPECT_TRUE(crew().preparingNames().empty());
}

TEST_F(CrewLaunchTest, AQuickPreparationShowsNoToast) {
    plan(0, repo.pathString());
    runStep(plan(1, repo.pathString()));
    advance(std::chrono::seconds(1));
    EXPECT_TRUE(shownToasts.empty());
}

TEST_F(CrewLaunchTest, ACreationFailureIsToldAndTheWorkerSharesTheCheckout) {
    GitRepoFixture empty; // no commit to branch from
    plan(0, empty.pathString());
    const auto step = plan(1, empty.pathString());
    ASSERT_TRUE(step);
    EXPECT_EQ(runStep(step).workingDirectory, std::nullopt);
    const std::string name = crew().member(paneAt(1))->name;
    const auto toast = std::find_if(model->toasts().begin(), model->toasts().end(),
                                    [&](const Toast& shown) { return shown.text == name + " shares the checkout"; });
    ASSERT_NE(toast, model->toasts().end());
    EXPECT_EQ(toast->kind, ToastKind::error);
    EXPECT_EQ(toast->detail, std::string("No worktree could be created: ") + CrewWorktrees::kNoCommitMessage);
    EXPECT_FALSE(crew().member(paneAt(1))->worktree);
}

TEST_F(CrewLaunchTest, AWorktreeMadeForAPaneThatClosedMeanwhileIsDisposed) {
    plan(0, repo.pathString());
    const auto step = plan(1, repo.pathString());
    bool done = false;
    TerminalPrelaunchOutcome outcome{"unset"};
    QCoro::connect(step(), model.get(), [&](TerminalPrelaunchOutcome given) {
        outcome = given;
        done = true;
    });
    QCoreApplication::processEvents(); // the creation is under way
    const std::string name = crew().preparingNames().begin()->second.front();
    model->closePane(paneAt(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(outcome.workingDirectory, std::nullopt);
    const auto folder = repo.path() / ".worktree";
    EXPECT_TRUE(waitUntil([&] {
        std::error_code error;
        return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder, error);
    })) << name;
}

TEST_F(CrewLaunchTest, WaitersResumeOnFinishTimeOutAndClose) {
    plan(0, repo.pathString());
    bool quick = false;
    QCoro::connect(crew().waitForPreparation(paneAt(0), std::chrono::seconds(40)), model.get(), [&] { quick = true; });
    EXPECT_TRUE(waitUntil([&] { return quick; }));

    const auto stalled = plan(1, repo.pathString()); // never run: preparing for good
    bool timedOut = false;
    QCoro::connect(crew().waitForPreparation(paneAt(1), std::chrono::seconds(40)), model.get(),
                   [&] { timedOut = true; });
    advance(std::chrono::seconds(39));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timedOut);
    advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return timedOut; }));
    EXPECT_TRUE(crew().isPreparingWorktree(paneAt(1)));

    bool closed = false;
    QCoro::connect(crew().waitForPreparation(paneAt(1), std::chrono::seconds(40)), model.get(), [&] { closed = true; });
    model->closePane(paneAt(1));
    EXPECT_TRUE(waitUntil([&] { return closed; }));

    const auto step = plan(2, repo.pathString());
    bool finished = false;
    QCoro::connect(crew().waitForPreparation(paneAt(2), std::chrono::seconds(40)), model.get(),
                   [&] { finished = true; });
    runStep(step);
    EXPECT_TRUE(waitUntil([&] { return finished; }));
}

TEST_F(CrewLaunchTest, OnlyAWorkerThatGetsAWorktreeStepsAroundFoldersInTheWay) {
    // Every pool name's folder is in the way: only the probe of a worktree worker sees them.
    const auto& pool = AgentPaneNames::names();
    for (std::string_view name : pool)
        std::filesystem::create_directories(repo.path() / CrewWorktrees::kFolder / CrewNaming::folderName(name));
    const auto inPool = [&](const std::string& name) { return std::find(pool.begin(), pool.end(), name) != pool.end(); };
    plan(0, repo.pathString());
    EXPECT_TRUE(inPool(crew().member(paneAt(0))->name)) << "an orchestrator gets no worktree";
    CrewLaunchOptions shared;
    shared.placement = CrewPlacement::sameCheckout;
    plan(1, repo.pathString(), shared);
    EXPECT_TRUE(inPool(crew().member(paneAt(1))->name)) << "a worker in the shared checkout gets no worktree";
    ASSERT_TRUE(plan(2, repo.pathString()));
    const std::string worker = crew().member(paneAt(2))->name;
    EXPECT_FALSE(inPool(worker)) << worker;
    EXPECT_FALSE(std::filesystem::exists(repo.path() / CrewWorktrees::kFolder / CrewNaming::folderName(worker)));
}

} // namespace kelvra::test
