// Where a crew worker's pane opens and what it inherits. The panes' shells are never started here:
// the tests do not turn the event loop, so the crew's prelaunch steps never run either.
#include "AppModel/TerminalPaneFixture.h"
#include "Crew/CrewModel.h"

namespace kelvra::test {

namespace {

// A pane tab's tree over its leaves, in leaf order.
using TreeShape = std::function<PaneNode(const std::vector<PaneLeaf>&)>;

PaneNode sideBySide(const std::vector<PaneLeaf>& leaves) {
    return paneTabOf(leaves).paneTree;
}

// horizontal(vertical(A, C), B): B keeps a whole half and is the largest.
PaneNode halfAndTwoQuarters(const std::vector<PaneLeaf>& leaves) {
    return PaneNode(leaves[0])
        .splitting(leaves[0].id, SplitDirection::right, leaves[1])
        .splitting(leaves[0].id, SplitDirection::down, leaves[2]);
}

struct PlacementRow {
    std::string name;
    int panes;
    TreeShape shape;
    std::optional<int> splitIndex; // the pane split; none: a new pane tab
    SplitDirection direction = SplitDirection::right;
};

} // namespace

class CrewWorkerPaneTest : public TerminalPaneTest {
public:
    CrewModel& crew() const { return model->crew(); }

    // A workspace whose first pane tab (the one shown) holds one plain pane and whose second holds
    // `leaves` in `tree`; every terminal pane registered in `directory`. The first of `leaves`
    // runs the orchestrator.
    std::shared_ptr<WorkspaceTab> openWorkspace(const std::vector<PaneLeaf>& leaves, const PaneNode& tree,
                                                std::optional<IsolationSpec> isolation = std::nullopt,
                                                const std::string& directory = {}) {
        const PaneLeaf other{Uuid::random(), PaneKind::terminal, std::nullopt};
        WorkspaceTab::PaneTab crewTab = paneTabOf(leaves);
        crewTab.paneTree = tree;
        auto workspace = workspaceOf({paneTabOf({other}), crewTab});
        workspace->setOriginDirectory(workFolder().string());
        model->addWorkspace(workspace);
        const std::string folder = directory.empty() ? workFolder().string() : directory;
        model->registerTerminal(other.id, folder, std::nullopt, false, std::nullopt, {});
        for (const PaneLeaf& leaf : leaves) {
            if (leaf.kind == PaneKind::terminal)
                model->registerTerminal(leaf.id, folder, std::nullopt, false, isolation, {});
        }
        if (leaves.front().kind == PaneKind::terminal)
            crew().agentLaunched(leaves.front().id, CLIAgent::claude, "claude");
        return workspace;
    }
    CrewMember orchestratorIn(const Uuid& pane) const {
        if (const auto seated = crew().member(pane))
            return *seated;
        CrewMember member;
        member.paneID = pane;
        member.name = "Ada";
        return member;
    }
    std::optional<Uuid> openWorker(WorkspaceTab& workspace, const Uuid& near, const std::string& command = "codex",
                                   const std::optional<std::string>& sourceDirectory = std::nullopt) {
        CrewLaunchOptions options;
        options.assignment = CrewAssignment{near, "Write the parser tests"};
        return model->openCrewWorkerPane(workspace, orchestratorIn(near), command, sourceDirectory, options);
    }
};

class CrewWorkerPlacement : public CrewWorkerPaneTest, public testing::WithParamInterface<PlacementRow> {};

TEST_P(CrewWorkerPlacement, SplitsTheLargestPaneOrOpensAPaneTab) {
    const PlacementRow& row = GetParam();
    const std::vector<PaneLeaf> leaves = terminalLeaves(row.panes);
    auto workspace = openWorkspace(leaves, row.shape(leaves));
    const auto tabsBefore = workspace->paneTabs();
    const Uuid focusedBefore = workspace->focusedPaneID();

    const auto added = openWorker(*workspace, leaves.front().id);
    ASSERT_TRUE(added);
    EXPECT_TRUE(model->terminalSessions().contains(*added));
    const auto worker = crew().member(*added);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->role, CrewRole::worker);
    EXPECT_EQ(worker->assignedBy, crew().member(leaves.front().id)->name);
    // The person's focus and the shown pane tab never move.
    EXPECT_EQ(workspace->activePaneTabIndex(), 0);
    EXPECT_EQ(workspace->focusedPaneID(), focusedBefore);

    const auto& tabs = workspace->paneTabs();
    if (!row.splitIndex) {
        ASSERT_EQ(tabs.size(), tabsBefore.size() + 1);
        EXPECT_EQ(tabs[1].paneTree.layoutSignature(), tabsBefore[1].paneTree.layoutSignature());
        EXPECT_EQ(tabs.back().paneTree.leafIds(), std::vector<Uuid>{*added});
        EXPECT_EQ(tabs.back().focusedPaneID, *added);
        EXPECT_EQ(tabs.back().maximizedPaneID, std::nullopt);
        EXPECT_FALSE(model->paneArrivals().contains(*added));
        return;
    }
    ASSERT_EQ(tabs.size(), tabsBefore.size());
    EXPECT_EQ(tabs[1].focusedPaneID, tabsBefore[1].focusedPaneID);
    const Uuid target = leaves[std::size_t(*row.splitIndex)].id;
    const auto frames = tabs[1].paneTree.leafFrames({0, 0, 1600, 1000});
    ASSERT_TRUE(frames.contains(*added));
    const PaneRect& split = frames.at(target);
    const PaneRect& fresh = frames.at(*added);
    if (row.direction == SplitDirection::right) {
        EXPECT_EQ(fresh.y, split.y);
        EXPECT_EQ(fresh.height, split.height);
        EXPECT_GT(fresh.x, split.x);
    } else {
        EXPECT_EQ(fresh.x, split.x);
        EXPECT_EQ(fresh.width, split.width);
        EXPECT_GT(fresh.y, split.y);
    }
    ASSERT_TRUE(model->paneArrivals().contains(*added));
    EXPECT_EQ(model->paneArrivals().at(*added).color, CLIAgent(CLIAgent::codex).brandColor());
}

INSTANTIATE_TEST_SUITE_P(
    PaneTabs, CrewWorkerPlacement,
    testing::Values(PlacementRow{"AnOrchestratorAloneGetsItsWorkerOnTheRight", 1, sideBySide, 0, SplitDirection::right},
                    PlacementRow{"TheLargestPaneIsSplitBelow", 3, halfAndTwoQuarters, 1, SplitDirection::down},
                    PlacementRow{"FivePanesStillTakeASplit", 5, sideBySide, 0, SplitDirection::down},
                    PlacementRow{"SixPanesGetANewPaneTab", 6, sideBySide, std::nullopt}),
    [](const testing::TestParamInfo<PlacementRow>& info) { return info.param.name; });

TEST_F(CrewWorkerPaneTest, TheOrchestratorsFolderWinsOverTheSplitPanesFolder) {
    const auto elsewhere = workFolder() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::vector<PaneLeaf> leaves = terminalLeaves(1);
    auto workspace = openWorkspace(leaves, sideBySide(leaves));
    const auto added = openWorker(*workspace, leaves.front().id, "codex", elsewhere.string());
    ASSERT_TRUE(added);
    EXPECT_EQ(session(*added).workingDirectory(), elsewhere.string());
    EXPECT_FALSE(session(*added).isNativeTerminal());
}

TEST_F(CrewWorkerPaneTest, BesideAContainerPaneTheWorkerStartsInItsHostFolderOutsideTheCrew) {
    // A container pane's folder on the host differs from the folder its shell reports; here the
    // reported one lies outside the mounted folder, so the host folder is the mount itself.
    const auto sub = workFolder() / "sub";
    const auto mounted = workFolder() / "mounted";
    std::filesystem::create_directories(sub);
    std::filesystem::create_directories(mounted);
    const IsolationSpec container{"kelvra-iso-0123456789ab", "default", mounted.string()};
    const std::vector<PaneLeaf> leaves = terminalLeaves(1);
    auto workspace = openWorkspace(leaves, sideBySide(leaves), container, sub.string());
    const TerminalSession& source = session(leaves.front().id);
    ASSERT_EQ(source.workingDirectory(), sub.string());
    ASSERT_EQ(source.hostWorkingDirectory(), mounted.string());
    const auto added = openWorker(*workspace, leaves.front().id);
    ASSERT_TRUE(added);
    EXPECT_EQ(session(*added).workingDirectory(), mounted.string());
    EXPECT_EQ(session(*added).isolation(), container);
    EXPECT_FALSE(crew().member(*added)); // a container's pane does not join the crew
    EXPECT_TRUE(model->paneArrivals().contains(*added));
}

TEST_F(CrewWorkerPaneTest, AnExemptWorkspacesWorkerJoinsNoCrew) {
    const std::vector<PaneLeaf> leaves = terminalLeaves(2);
    auto workspace = openWorkspace(leaves, sideBySide(leaves));
    workspace->setCrewExempt(true);
    const auto added = openWorker(*workspace, leaves.front().id);
    ASSERT_TRUE(added);
    EXPECT_FALSE(crew().member(*added));
}

TEST_F(CrewWorkerPaneTest, ANewPaneTabCopiesTheFocusedPanesSession) {
    const std::vector<PaneLeaf> leaves = terminalLeaves(6);
    auto workspace = openWorkspace(leaves, sideBySide(leaves));
    // The shown pane tab's focused pane: a native terminal in a folder of its own.
    const auto native = workFolder() / "native";
    std::filesystem::create_directories(native);
    model->registerTerminal(workspace->focusedPaneID(), native.string(), std::nullopt, true, std::nullopt, {});
    const auto added = openWorker(*workspace, leaves.front().id);
    ASSERT_TRUE(added);
    EXPECT_EQ(session(*added).workingDirectory(), native.string());
    EXPECT_TRUE(session(*added).isNativeTerminal());
}

TEST_F(CrewWorkerPaneTest, ANewPaneTabWithoutAnySessionStartsInTheWorkspaceFolder) {
    std::vector<PaneLeaf> browsers;
    for (int i = 0; i < 6; ++i)
        browsers.push_back({Uuid::random(), PaneKind::browser, std::nullopt});
    auto workspace = workspaceOf({paneTabOf(browsers)});
    const auto origin = workFolder() / "origin";
    std::filesystem::create_directories(origin);
    workspace->setOriginDirectory(origin.string());
    model->addWorkspace(workspace);
    const auto added = openWorker(*workspace, browsers.front().id);
    ASSERT_TRUE(added);
    EXPECT_EQ(workspace->paneTabs().size(), 2u);
    EXPECT_EQ(session(*added).workingDirectory(), origin.string());
    EXPECT_EQ(session(*added).isolation(), std::nullopt);
    EXPECT_FALSE(session(*added).isNativeTerminal());
}

TEST_F(CrewWorkerPaneTest, ACommandWithoutAnAgentOpensAPlainPaneWithoutGlow) {
    const std::vector<PaneLeaf> leaves = terminalLeaves(1);
    auto workspace = openWorkspace(leaves, sideBySide(leaves));
    const auto members = crew().members();
    const auto added = openWorker(*workspace, leaves.front().id, "htop");
    ASSERT_TRUE(added);
    EXPECT_TRUE(model->terminalSessions().contains(*added));
    EXPECT_EQ(workspace->paneTabs()[1].paneTree.leafIds().size(), 2u);
    EXPECT_FALSE(model->paneArrivals().contains(*added));
    EXPECT_EQ(crew().members(), members);
}

TEST_F(CrewWorkerPaneTest, AnOrchestratorInNoPaneTabGetsNoPane) {
    const std::vector<PaneLeaf> leaves = terminalLeaves(1);
    auto workspace = openWorkspace(leaves, sideBySide(leaves));
    const std::size_t sessions = model->terminalSessions().size();
    EXPECT_EQ(openWorker(*workspace, Uuid::random()), std::nullopt);
    EXPECT_EQ(model->terminalSessions().size(), sessions);
    EXPECT_EQ(workspace->totalPaneCount(), 2);
}

} // namespace kelvra::test
