#include "CrewModelFixture.h"

#include <QtGlobal>

#include <sys/stat.h>

#include <fstream>
#include <future>

#include "Crew/CrewWorktrees.h"
#include "core/DataPaths.h"
#include "crew-kit/CrewSocketClient.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QCoro/QCoroTask>

namespace kelvra::test {

namespace {

CrewMember seat(const Uuid& pane, const std::string& name, CrewRole role, Date joinedAt,
                std::optional<CrewWorktree> worktree = std::nullopt) {
    CrewMember member;
    member.paneID = pane;
    member.name = name;
    member.role = role;
    member.agent = CLIAgent::claude;
    member.joinedAt = joinedAt;
    member.worktree = std::move(worktree);
    return member;
}

std::filesystem::path rosterFile() {
    return DataPaths::configDirectory() / "crew.json";
}

// Just enough of an application for the socket switch: the crew setting.
class SwitchHost final : public CrewHost {
public:
    bool enabled = true;
    TerminalSession* terminalSession(const Uuid&) const override { return nullptr; }
    CLIAgentSessionTracker* agentTracker(const Uuid&) const override { return nullptr; }
    bool crewEnabled() const override { return enabled; }
    bool crewAutoDelivery() const override { return false; }
    bool crewAutoWorktree() const override { return false; }
    std::vector<Workspace> workspaces() const override { return {}; }
    std::optional<Workspace> workspaceContaining(const Uuid&) const override { return std::nullopt; }
    std::vector<Uuid> terminalPanes() const override { return {}; }
    std::set<std::string> paneNames() const override { return {}; }
    void showToast(std::string, ToastOptions) override {}
    void removeToast(const std::string&) override {}
    bool focusPane(const Uuid&) override { return false; }
    void closePane(const Uuid&) override {}
    std::optional<std::int32_t> shellProcessID(const Uuid&) const override { return std::nullopt; }
    void bumpAgentStateSoon() override {}
    std::optional<Uuid> openCrewWorkerPane(const Uuid&, const CrewMember&, const std::string&,
                                           const std::optional<std::string>&, const CrewLaunchOptions&) override {
        return std::nullopt;
    }
    std::vector<std::string> crewRegisteredCLIs() const override { return {}; }
    void setCrewRegisteredCLIs(std::vector<std::string>) override {}
    bool hasSavedAgentAccounts() const override { return false; }
    QCoro::Task<void> reprovisionAgentAccounts() override { co_return; }
    void openAgentSettings() override {}
};

std::vector<std::string> g_logged;
void recordLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logged.push_back(message.toStdString());
}

bool isSocketWithMode0600(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && (info.st_mode & 0777) == 0600;
}

crew::CrewResponse exchange(const std::string& socketPath, crew::CrewRequest request) {
    auto answer = std::async(std::launch::async, [&] { return crew::CrewSocketClient::send(request, socketPath, 20.0); });
    EXPECT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

TEST_F(CrewModelTest, StartDropsMembersWithoutPanesKeepsTheEarliestOrchestratorAndRewritesAtOnce) {
    auto workspace = workspaceWithPanes({2});
    const Uuid ada = pane(*workspace, 0);
    const Uuid bo = pane(*workspace, 1);
    CrewStore(rosterFile()).save({seat(ada, "Ada", CrewRole::orchestrator, now() + std::chrono::seconds(10)),
                                  seat(bo, "Bo", CrewRole::orchestrator, now()),
                                  seat(Uuid::random(), "Cy", CrewRole::worker, now())});
    relaunchModel();
    model->addWorkspace(workspace);

    crew().start();

    EXPECT_EQ(namesOf(crew().members()), "Ada/worker,Bo/orchestrator");
    EXPECT_EQ(namesOf(crew().members(workspace->id())), "Bo/orchestrator,Ada/worker");
    const auto saved = CrewStore(rosterFile()).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(namesOf(*saved), "Ada/worker,Bo/orchestrator");
}

TEST_F(CrewModelTest, ManyChangesWithinHalfASecondGiveOneWrite) {
    auto workspace = addCrewWorkspace(3);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            advance(std::chrono::milliseconds(200));
        launchAgent(pane(*workspace, i));
    }
    advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(std::filesystem::exists(rosterFile()));
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(std::filesystem::exists(rosterFile()));
    EXPECT_EQ(CrewStore(rosterFile()).load()->size(), 3u);
    std::filesystem::remove(rosterFile());
    advance(std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(rosterFile())) << "a second write followed the first";
}

TEST_F(CrewModelTest, SwitchingTheSettingOpensAndClosesAPrivateSocket) {
    auto host = std::make_shared<SwitchHost>();
    CrewModel hosted(CrewStore(folder() / "crew.json"), {true, scheduler, {}});
    hosted.setApp(host);
    ASSERT_LT(hosted.socketPath().size(), crew::CrewSocketPaths::maxPathBytes);

    hosted.applyEnabledState();
    ASSERT_TRUE(hosted.isListening());
    EXPECT_TRUE(isSocketWithMode0600(hosted.socketPath()));
    // A request reaches the model on the main thread and its answer comes back.
    const crew::CrewResponse hello = exchange(hosted.socketPath(), crew::CrewRequest(crew::CrewOp::hello));
    EXPECT_TRUE(hello.ok);
    EXPECT_EQ(hello.recognized, false);
    const crew::CrewResponse unknown = exchange(hosted.socketPath(), crew::CrewRequest(std::string("juggle")));
    EXPECT_EQ(unknown.text, "This Kelvra doesn't know the operation \"juggle\". Update the app or the helper.");

    host->enabled = false;
    hosted.applyEnabledState();
    EXPECT_FALSE(hosted.isListening());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(hosted.socketPath())));
}

TEST_F(CrewModelTest, ATestModelOpensNoSocket) {
    crew().applyEnabledState();
    EXPECT_FALSE(crew().isListening());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(crew().socketPath())));
}

TEST_F(CrewModelTest, ASocketThatCannotOpenGivesOneLogLineAndNoListener) {
    CrewModel hosted(CrewStore(folder() / "crew.json"), {true, scheduler, {}});
    const std::string tooLong = "/tmp/" + std::string(120, 'x');
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLog);
    hosted.startServer(tooLong);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(hosted.isListening());
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged.front(), "Kelvra crew: could not open " + tooLong + " (pathTooLong)");
}

TEST_F(CrewModelTest, ASecondStartWithAnotherPathKeepsTheRunningSocket) {
    CrewModel hosted(CrewStore(folder() / "crew.json"), {true, scheduler, {}});
    const std::string first = (folder() / "a.sock").string();
    const std::string second = (folder() / "b.sock").string();
    hosted.startServer(first);
    hosted.startServer(second);
    EXPECT_EQ(hosted.socketPath(), second);
    EXPECT_TRUE(isSocketWithMode0600(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(CrewModelTest, TerminationFlushWritesOnlyAPendingSaveAndAlwaysClosesTheSocket) {
    CrewModel idle(CrewStore(folder() / "idle.json"), {true, scheduler, {}});
    idle.startServer((folder() / "idle.sock").string());
    auto workspace = addCrewWorkspace(1);
    launchAgent(pane(*workspace, 0)); // the application model's crew now has a save pending
    ASSERT_TRUE(idle.isListening());

    CrewModel::flushAllForTermination();

    EXPECT_FALSE(idle.isListening());
    EXPECT_FALSE(std::filesystem::exists(folder() / "idle.sock"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "idle.json"));
    ASSERT_TRUE(std::filesystem::exists(rosterFile()));
    EXPECT_EQ(CrewStore(rosterFile()).load()->size(), 1u);
    std::filesystem::remove(rosterFile());
    advance(std::chrono::seconds(1));
    EXPECT_FALSE(std::filesystem::exists(rosterFile())) << "the flushed save ran again";
}

// --- Seats: what an agent's launch and exit do to a pane's seat ---

struct SeatRow {
    const char* name;
    bool hasWorktree;
    bool relaunch; // the seat was announced and its agent exited once before
    int exitAfterSeconds;
    bool keepsSeat;
};

class CrewSeatTest : public CrewModelTest, public testing::WithParamInterface<SeatRow> {};

TEST_P(CrewSeatTest, QuickExitOfANewSeatWithoutWorktreeRemovesIt) {
    const SeatRow& row = GetParam();
    auto workspace = addCrewWorkspace(1);
    const Uuid id = pane(*workspace, 0);
    launchAgent(id);
    if (row.relaunch) {
        advance(std::chrono::seconds(5));
        exitAgent(id);
        launchAgent(id);
    }
    if (row.hasWorktree) {
        // A worktree is recorded with the member: give it one through the roster file.
        std::vector<CrewMember> members = crew().members();
        members.front().worktree = CrewWorktree{"/r", "/r/.worktree/x", "kelvra/x", std::string(40, 'a')};
        CrewStore(rosterFile()).save(members);
        relaunchModel();
        model->addWorkspace(workspace);
        addSession(id, folder().string());
        model->agentTrackers().insert(id, std::make_unique<CLIAgentSessionTracker>([this] { return now(); }));
        crew().start();
        launchAgent(id);
        crew().runtimeRecord(id).isNewSeat = true;
    }
    advance(std::chrono::seconds(row.exitAfterSeconds));
    exitAgent(id);
    EXPECT_EQ(crew().members().size(), row.keepsSeat ? 1u : 0u);
    if (row.keepsSeat) {
        EXPECT_EQ(crew().presence(id), CrewPresence::offline());
    }
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, CrewSeatTest,
                         testing::Values(SeatRow{"NewSeatExitsWithin4s", false, false, 3, false},
                                         SeatRow{"NewSeatExitsAfter5s", false, false, 5, true},
                                         SeatRow{"NewSeatWithWorktree", true, false, 3, true},
                                         SeatRow{"Relaunch", false, true, 1, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewModelTest, QuickExitOfANewOrchestratorHandsTheHatOn) {
    auto workspace = addCrewWorkspace(2);
    const Uuid lead = pane(*workspace, 0);
    const Uuid worker = pane(*workspace, 1);
    launchAgent(worker); // alone: the orchestrator
    advance(std::chrono::seconds(5));
    exitAgent(worker);   // keeps its seat, offline
    launchAgent(lead);   // the absent orchestrator is demoted: the newcomer leads
    launchAgent(worker);
    ASSERT_EQ(crew().member(lead)->role, CrewRole::orchestrator);
    advance(std::chrono::seconds(2));
    exitAgent(lead);
    EXPECT_FALSE(crew().member(lead));
    EXPECT_EQ(crew().member(worker)->role, CrewRole::worker);
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(crew().member(worker)->role, CrewRole::orchestrator);
    const std::string name = crew().member(worker)->name;
    EXPECT_NE(std::find(shownToasts.begin(), shownToasts.end(), name + " is now the orchestrator"), shownToasts.end());
}

TEST_F(CrewModelTest, ARelaunchTakesTheRoleItResumesWith) {
    auto workspace = addCrewWorkspace(2);
    const Uuid lead = pane(*workspace, 0);
    const Uuid worker = pane(*workspace, 1);
    launchAgent(lead);
    launchAgent(worker);
    advance(std::chrono::seconds(5));
    exitAgent(worker);
    model->closePane(lead); // nobody present to succeed
    advance(std::chrono::milliseconds(0));
    ASSERT_EQ(crew().member(worker)->role, CrewRole::worker);
    launchAgent(worker);
    EXPECT_EQ(crew().member(worker)->role, CrewRole::orchestrator);
    EXPECT_TRUE(crew().runtime().at(worker).needsAnnouncement);
}

// --- Environment, eligibility, tokens ---

TEST_F(CrewModelTest, EnvironmentGivesTheFourVariablesAlsoWithTheCrewOff) {
    setCrewSettings(false, false);
    const Uuid id = Uuid::random();
    const auto environment = crew().environment(id);
    ASSERT_EQ(environment.size(), 4u);
    EXPECT_EQ(environment.at("KELVRA_CREW_SOCKET"), crew().socketPath());
    EXPECT_EQ(environment.at("KELVRA_CREW_PANE"), id.toString());
    EXPECT_EQ(environment.at("KELVRA_CREW_CLI"), (DataPaths::homeDirectory() / ".kelvra-ide/bin/kelvra-crew").string());
    const std::string token = environment.at("KELVRA_CREW_TOKEN");
    ASSERT_EQ(token.size(), 72u);
    EXPECT_TRUE(Uuid::parse(token.substr(0, 36)));
    EXPECT_TRUE(Uuid::parse(token.substr(36)));
    EXPECT_EQ(token, QString::fromStdString(token).toUpper().toStdString());
    EXPECT_EQ(crew().environment(id).at("KELVRA_CREW_TOKEN"), token) << "a pane keeps its token";
}

TEST_F(CrewModelTest, TokensBelongToOnePaneAndGoWithIt) {
    auto workspace = addCrewWorkspace(2);
    const Uuid first = pane(*workspace, 0);
    const Uuid second = pane(*workspace, 1);
    const std::string token = crew().environment(first).at("KELVRA_CREW_TOKEN");
    EXPECT_TRUE(crew().isToken(token, first));
    EXPECT_FALSE(crew().isToken(token, second)) << "another pane";
    EXPECT_FALSE(crew().isToken(std::string(), first));
    EXPECT_FALSE(crew().isToken(std::nullopt, first));
    std::string altered = token; // one character off
    altered.back() = altered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(crew().isToken(altered, first));
    model->closePane(first);
    EXPECT_FALSE(crew().isToken(token, first));
}

TEST_F(CrewModelTest, EligibilityFollowsTheSettingExemptionContainersAndRaces) {
    auto plain = addCrewWorkspace(1);
    auto exempt = addCrewWorkspace(1);
    exempt->setCrewExempt(true);
    auto racing = workspaceOf({paneTabOf(terminalLeaves(1)), paneTabOf({{Uuid::random(), PaneKind::race, {}}})});
    auto swarming = workspaceOf({paneTabOf({{Uuid::random(), PaneKind::swarm, {}}})});
    model->addWorkspace(racing);
    model->addWorkspace(swarming);
    const auto described = [&](const std::shared_ptr<WorkspaceTab>& tab) {
        return *crew().app()->workspaceContaining(tab->allLeafIDs().front());
    };
    EXPECT_TRUE(crew().isEligible(described(plain)));
    EXPECT_FALSE(crew().isEligible(described(exempt)));
    EXPECT_FALSE(crew().isEligible(described(racing)));
    EXPECT_FALSE(crew().isEligible(described(swarming)));
    CrewHost::Workspace isolated = described(plain);
    isolated.isolated = true;
    EXPECT_FALSE(crew().isEligible(isolated));
    setCrewSettings(false, false);
    EXPECT_FALSE(crew().isEligible(described(plain)));
    launchAgent(pane(*plain, 0));
    EXPECT_TRUE(crew().members().empty()) << "with the crew off a launch seats nobody";
}

// --- Closing panes: the worker's worktree ---

class CrewWorktreeCloseTest : public CrewModelTest {
public:
    // Workers with their own worktrees, seated in one workspace of one pane each.
    std::vector<Uuid> seatWorkers(const std::vector<std::string>& names) {
        auto workspace = workspaceWithPanes({int(names.size()) + 1});
        std::vector<CrewMember> members;
        std::vector<Uuid> panes;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto made = QCoro::waitFor(CrewWorktrees::create(repo.pathString(), names[i]));
            const auto* worktree = std::get_if<CrewWorktree>(&made);
            EXPECT_TRUE(worktree);
            panes.push_back(pane(*workspace, int(i)));
            members.push_back(seat(panes.back(), names[i], CrewRole::worker, now(), *worktree));
        }
        CrewStore(rosterFile()).save(members);
        relaunchModel();
        model->addWorkspace(workspace);
        for (const Uuid& id : workspace->allLeafIDs())
            addSession(id, repo.pathString());
        crew().start();
        other = workspace->allLeafIDs().back();
        return panes;
    }
    std::string worktreeOf(const std::string& name) const {
        for (const CrewMember& member : crew().members())
            if (member.name == name)
                return member.worktree->path;
        return {};
    }

    GitRepoFixture repo;
    Uuid other;
};

TEST_F(CrewWorktreeCloseTest, ThreeKeptWorktreesGiveOneToastInDisposalOrder) {
    repo.commitFile("README", "hello\n", "first");
    const auto panes = seatWorkers({"Ada", "Bo", "Cy"});
    for (const char* name : {"Ada", "Bo", "Cy"})
        std::ofstream(worktreeOf(name) + "/notes.txt") << "work\n";
    for (const Uuid& id : panes)
        model->closePane(id);
    ASSERT_TRUE(waitUntil([&] { return crew().keptBatch().size() == 3; }));
    EXPECT_TRUE(shownToasts.empty());
    advance(std::chrono::milliseconds(800));
    ASSERT_EQ(shownToasts, std::vector<std::string>{"The work of Ada, Bo and Cy is kept"});
    EXPECT_EQ(model->toasts().back().detail, "Changes and commits stay on their branches under .worktree/.");
}

TEST_F(CrewWorktreeCloseTest, APristineWorktreeGoesSilently) {
    repo.commitFile("README", "hello\n", "first");
    const auto panes = seatWorkers({"Ada"});
    const std::string path = worktreeOf("Ada");
    model->closePane(panes.front());
    ASSERT_TRUE(waitUntil([&] { return !std::filesystem::exists(path); }));
    advance(std::chrono::seconds(1));
    EXPECT_TRUE(shownToasts.empty());
}

TEST_F(CrewWorktreeCloseTest, AWorktreeAnotherShellWorksInIsLeftAlone) {
    repo.commitFile("README", "hello\n", "first");
    const auto panes = seatWorkers({"Ada", "Bo"});
    const std::string ada = worktreeOf("Ada");
    const std::string bo = worktreeOf("Bo");
    std::filesystem::create_directories(ada + "/src");
    std::filesystem::create_directories(bo + "-sibling");
    // A shell below Ada's worktree keeps it; one in a sibling whose name begins with Bo's does not.
    model->terminalSessions().take(other);
    addSession(other, ada + "/src");
    model->closePane(panes[0]);
    addSession(Uuid::random(), bo + "-sibling");
    model->closePane(panes[1]);
    ASSERT_TRUE(waitUntil([&] { return !std::filesystem::exists(bo); })) << "the sibling kept Bo's worktree";
    EXPECT_TRUE(std::filesystem::exists(ada + "/README"));
}

} // namespace kelvra::test
