// Launching a preset as a new workspace, and keeping saved presets.
#include "LayoutFileProbe.h"
#include "TerminalPaneFixture.h"

#include "Workspaces/RowName.h"
#include "core/DataPaths.h"

#include <gmock/gmock.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

PresetLaunchPlan::PaneSpec spec(PaneKind kind, std::optional<std::string> command = std::nullopt,
                                std::string title = "T") {
    return {kind, std::move(command), std::move(title), false};
}

// Panes that get their leaf only, so a grid can be checked without any shell.
PresetLaunchPlan leafOnlyPlan(int panes, int columns, std::string cwd) {
    PresetLaunchPlan plan;
    plan.name = "Grid";
    plan.cwd = std::move(cwd);
    for (int i = 0; i < panes; ++i)
        plan.panes.push_back(spec(PaneKind::automations, std::nullopt, std::to_string(i + 1)));
    plan.gridColumns = columns;
    return plan;
}

// The tree as columns of pane titles, "1 3|2 4"; a lone pane is just its title.
std::string columnsOf(const PaneNode& node) {
    const auto titles = [](const PaneNode& column) {
        std::string text;
        for (const PaneLeaf& leaf : column.leaves())
            text += (text.empty() ? "" : " ") + leaf.customTitle.value_or("?");
        return text;
    };
    const PaneBranch* root = node.asBranch();
    if (!root || root->axis == SplitAxis::vertical)
        return titles(node);
    std::string text;
    for (const auto& child : root->children) {
        EXPECT_EQ(child.flex, 1.0);
        if (const PaneBranch* column = child.node.asBranch()) {
            EXPECT_EQ(column->axis, SplitAxis::vertical);
            for (const auto& cell : column->children)
                EXPECT_EQ(cell.flex, 1.0);
        }
        text += (text.empty() ? "" : "|") + titles(child.node);
    }
    return text;
}

class PresetLaunchTest : public test::TerminalPaneTest {
public:
    PresetLaunchTest() {
        model->setCrewLaunchPlanner([this](const AppModel::CrewLaunchRequest& request) {
            crewRequests.push_back(request);
            return AppModel::TerminalPrelaunch{};
        });
        model->setContainerRemover([](const std::string&) {});
    }
    std::shared_ptr<WorkspaceTab> launched() const { return model->tabs().empty() ? nullptr : model->tabs().back(); }
    // Closes the new workspace before its shells start (they start once the event loop turns).
    void closeLaunched() { model->closeTab(int(model->tabs().size()) - 1); }

    std::vector<AppModel::CrewLaunchRequest> crewRequests;
};

struct GridRow {
    std::string name;
    int panes;
    int columns;
    std::string expected;
};

class PresetGridShape : public PresetLaunchTest, public testing::WithParamInterface<GridRow> {};

TEST_P(PresetGridShape, DealsThePanesIntoColumnsRowByRow) {
    model->launchPreset(leafOnlyPlan(GetParam().panes, GetParam().columns, workFolder().string()));
    ASSERT_EQ(model->tabs().size(), 1u);
    const WorkspaceTab::PaneTab& paneTab = launched()->paneTabs().front();
    EXPECT_EQ(columnsOf(paneTab.paneTree), GetParam().expected);
    EXPECT_EQ(paneTab.paneTree.leaf(paneTab.focusedPaneID)->customTitle, "1");
}

INSTANTIATE_TEST_SUITE_P(Grids, PresetGridShape,
                         testing::Values(GridRow{"FourInTwo", 4, 2, "1 3|2 4"},
                                         GridRow{"SevenInThree", 7, 3, "1 4 7|2 5|3 6"},
                                         GridRow{"SixInThree", 6, 3, "1 4|2 5|3 6"},
                                         GridRow{"FiveInTwo", 5, 2, "1 3 5|2 4"},
                                         GridRow{"ZeroColumnsIsOne", 3, 0, "1 2 3"},
                                         GridRow{"NegativeColumnsIsOne", 3, -1, "1 2 3"},
                                         GridRow{"MoreColumnsThanPanes", 2, 4, "1|2"},
                                         GridRow{"OnePaneIsTheTree", 1, 3, "1"}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(PresetLaunchTest, OpensAShownWorkspaceAndClosesTheWizard) {
    model->addWorkspace(test::workspaceWithPanes({1}));
    model->setActiveModal(AppModal::PresetWizard{});
    PresetLaunchPlan plan = leafOnlyPlan(2, 2, workFolder().string());
    plan.crewExempt = true;
    model->launchPreset(plan);

    ASSERT_EQ(model->tabs().size(), 2u);
    EXPECT_EQ(model->activeTabIndex(), 1);
    const auto workspace = launched();
    EXPECT_EQ(workspace->customTitle(), "Grid");
    EXPECT_EQ(workspace->originDirectory(), workFolder().string());
    EXPECT_TRUE(workspace->crewExempt());
    EXPECT_EQ(workspace->isolationContainer(), std::nullopt);
    EXPECT_EQ(workspace->paneTabs().size(), 1u);
    EXPECT_EQ(model->activeModal(), std::nullopt);
}

TEST_F(PresetLaunchTest, SavesTheLayoutOnce) {
    test::LayoutFileProbe probe(*model, *scheduler);
    model->launchPreset(leafOnlyPlan(3, 2, workFolder().string()));
    EXPECT_TRUE(probe.savedByTheOperation());
    std::filesystem::remove(SessionSnapshot::filePath());
    EXPECT_FALSE(probe.writtenWithin(10s)) << "one save";
}

TEST_F(PresetLaunchTest, AnEmptyPlanOpensNothingAndLeavesTheWizard) {
    const Uuid group = Uuid::random();
    model->setPresetWizardTargetGroupID(group);
    model->setActiveModal(AppModal::PresetWizard{});
    model->launchPreset(leafOnlyPlan(0, 2, workFolder().string()));
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::PresetWizard{}));
    EXPECT_EQ(model->presetWizardTargetGroupID(), group);
    EXPECT_TRUE(model->toasts().empty());
}

TEST_F(PresetLaunchTest, JoinsTheTargetGroupOrElseItsProjectGroup) {
    auto first = test::workspaceWithPanes({1});
    model->addWorkspace(first);
    model->createGroup(first->id());
    const Uuid target = model->groups().front().id;

    model->setPresetWizardTargetGroupID(target);
    model->launchPreset(leafOnlyPlan(1, 1, workFolder().string()));
    EXPECT_EQ(launched()->groupID(), target);
    EXPECT_EQ(model->presetWizardTargetGroupID(), std::nullopt);

    model->setPresetWizardTargetGroupID(Uuid::random()); // a group deleted meanwhile
    model->launchPreset(leafOnlyPlan(1, 1, workFolder().string()));
    ASSERT_TRUE(launched()->groupID());
    EXPECT_NE(launched()->groupID(), target);
    EXPECT_EQ(model->group(*launched()->groupID())->autoProjectPath, workFolder().string());
    EXPECT_EQ(model->presetWizardTargetGroupID(), std::nullopt);
}

TEST_F(PresetLaunchTest, BrowserSpecGetsAModelAndNoSession) {
    PresetLaunchPlan plan = leafOnlyPlan(0, 1, workFolder().string());
    plan.panes = {spec(PaneKind::browser, std::nullopt, "Docs")};
    model->launchPreset(plan);
    const Uuid pane = launched()->paneTabs().front().focusedPaneID;
    EXPECT_TRUE(model->browserModels().contains(pane));
    EXPECT_FALSE(model->terminalSessions().contains(pane));
    EXPECT_TRUE(crewRequests.empty());
}

// Only commands that start an agent reach the crew; each pane's shell types its own command in
// the plan's folder.
TEST_F(PresetLaunchTest, AgentPanesGoToTheCrewAndStartTheirCommands) {
    PresetLaunchPlan plan = leafOnlyPlan(0, 2, workFolder().string());
    plan.panes = {spec(PaneKind::terminal, "claude --dangerously-skip-permissions"),
                  spec(PaneKind::terminal, "codex --yolo"), spec(PaneKind::terminal, "ls -la"),
                  spec(PaneKind::terminal)};
    model->launchPreset(plan);

    const auto workspace = launched();
    const std::vector<Uuid> panes = workspace->paneTabs().front().paneTree.leafIds();
    for (const Uuid& pane : panes)
        EXPECT_TRUE(model->terminalSessions().contains(pane));
    ASSERT_EQ(crewRequests.size(), 2u);
    EXPECT_EQ(crewRequests[0].agent.displayName(), CLIAgent::detect("claude")->displayName());
    EXPECT_EQ(crewRequests[1].agent.displayName(), CLIAgent::detect("codex")->displayName());
    for (const auto& request : crewRequests) {
        EXPECT_TRUE(request.isEligible);
        EXPECT_EQ(request.workspace, workspace->id());
        EXPECT_EQ(request.sourceDirectory, workFolder().string());
        EXPECT_EQ(request.options, CrewLaunchOptions{});
    }

    ASSERT_TRUE(waitForRecord("claude"));
    ASSERT_TRUE(waitForRecord("codex"));
    EXPECT_EQ(recorded("claude", "args"), std::vector<std::string>{"--dangerously-skip-permissions"});
    EXPECT_EQ(recorded("codex", "args"), std::vector<std::string>{"--yolo"});
    for (const char* agent : {"claude", "codex"}) {
        const auto env = recorded(agent, "env");
        EXPECT_NE(std::find(env.begin(), env.end(), "PWD=" + workFolder().string()), env.end()) << agent;
    }
}

struct EligibilityRow {
    std::string name;
    bool crewEnabled;
    bool crewExempt;
    bool eligible;
};

class PresetCrewEligibility : public PresetLaunchTest, public testing::WithParamInterface<EligibilityRow> {};

TEST_P(PresetCrewEligibility, AsksTheCrewWithTheLaunchsEligibility) {
    AppSettings settings = model->settings();
    settings.crewEnabled = GetParam().crewEnabled;
    model->setSettings(settings);
    PresetLaunchPlan plan = leafOnlyPlan(0, 1, workFolder().string());
    plan.panes = {spec(PaneKind::terminal, "claude")};
    plan.crewExempt = GetParam().crewExempt;
    model->launchPreset(plan);
    closeLaunched();
    ASSERT_EQ(crewRequests.size(), 1u);
    EXPECT_EQ(crewRequests.front().isEligible, GetParam().eligible);
}

INSTANTIATE_TEST_SUITE_P(Launches, PresetCrewEligibility,
                         testing::Values(EligibilityRow{"CrewOn", true, false, true},
                                         EligibilityRow{"CrewSettingOff", false, false, false},
                                         EligibilityRow{"PlanExempt", true, true, false}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(PresetLaunchTest, IsolatedPlanWithoutItsFolderOnlyShowsAnErrorQuotingTheFolderAsTyped) {
    model->setActiveModal(AppModal::PresetWizard{});
    PresetLaunchPlan plan = leafOnlyPlan(2, 1, "~/no such folder");
    plan.isolationProfile = "business";
    model->launchPreset(plan);
    EXPECT_TRUE(model->tabs().empty());
    EXPECT_TRUE(model->terminalSessions().size() == 0);
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::PresetWizard{}));
    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast& toast = model->toasts().front();
    EXPECT_EQ(toast.text, "Isolated workspace needs a real folder");
    EXPECT_EQ(toast.detail, "\u201C~/no such folder\u201D isn\u2019t a directory \u2014 isolation would have "
                            "mounted your home folder instead.");
    EXPECT_EQ(toast.kind, ToastKind::error);
    EXPECT_FALSE(toast.isPersistent);
}

TEST_F(PresetLaunchTest, IsolatedPlanRunsInANewContainerOutsideTheCrew) {
    const auto folder = DataPaths::homeDirectory() / "project";
    std::filesystem::create_directories(folder);
    PresetLaunchPlan plan = leafOnlyPlan(0, 2, "~/project");
    plan.panes = {spec(PaneKind::terminal, "claude"), spec(PaneKind::terminal)};
    plan.isolationProfile = "team";
    model->launchPreset(plan);

    const auto workspace = launched();
    ASSERT_TRUE(workspace);
    ASSERT_TRUE(workspace->isolationContainer());
    EXPECT_THAT(*workspace->isolationContainer(), testing::MatchesRegex("kelvra-iso-[0-9a-f]{12}"));
    EXPECT_EQ(workspace->isolationProfile(), "team");
    EXPECT_EQ(workspace->originDirectory(), folder.string());
    for (const Uuid& pane : workspace->paneTabs().front().paneTree.leafIds()) {
        const auto& isolation = model->terminalSessions().find(pane)->isolation();
        ASSERT_TRUE(isolation);
        EXPECT_EQ(isolation->containerName, *workspace->isolationContainer());
        EXPECT_EQ(isolation->hostFolder, folder.string());
    }
    ASSERT_EQ(crewRequests.size(), 1u);
    EXPECT_FALSE(crewRequests.front().isEligible);
    closeLaunched();
}

// Saved presets.

SavedPreset preset(std::string name) {
    SavedPreset saved;
    saved.name = std::move(name);
    saved.cwd = "/tmp";
    saved.panes = {PresetPaneType::claude};
    return saved;
}

std::vector<std::string> namesOf(const std::vector<SavedPreset>& presets) {
    std::vector<std::string> names;
    for (const SavedPreset& saved : presets)
        names.push_back(saved.name);
    return names;
}

class SavedPresetsTest : public test::AppModelTest {
public:
    std::vector<std::string> savedFile() const { return namesOf(model->presetStore().load()); }
};

TEST_F(SavedPresetsTest, SavingReplacesTheSameNameAndPutsTheNewPresetFirst) {
    model->savePreset(preset("Alpha"));
    model->savePreset(preset("Beta"));
    model->savePreset(preset("  aLPHA "));
    EXPECT_EQ(namesOf(model->savedPresets()), (std::vector<std::string>{"  aLPHA ", "Beta"}));
    EXPECT_EQ(savedFile(), namesOf(model->savedPresets()));
}

TEST_F(SavedPresetsTest, SavedNamesAreComparedUntrimmed) {
    model->savePreset(preset(" Alpha"));
    model->savePreset(preset("alpha"));
    EXPECT_EQ(namesOf(model->savedPresets()), (std::vector<std::string>{"alpha", " Alpha"}));
}

TEST_F(SavedPresetsTest, TheFiftyFirstDropsTheOldest) {
    for (int i = 0; i < 51; ++i)
        model->savePreset(preset("p" + std::to_string(i)));
    ASSERT_EQ(model->savedPresets().size(), 50u);
    EXPECT_EQ(model->savedPresets().front().name, "p50");
    EXPECT_EQ(model->savedPresets().back().name, "p1");
    EXPECT_EQ(savedFile(), namesOf(model->savedPresets()));
}

TEST_F(SavedPresetsTest, DeletingRemovesByPositionAndBadIndexesWriteNothing) {
    model->savePreset(preset("A"));
    model->savePreset(preset("B"));
    const auto file = model->presetStore().fileURL();
    for (int index : {-1, 2}) {
        std::filesystem::remove(file);
        model->deletePreset(index);
        EXPECT_EQ(model->savedPresets().size(), 2u) << index;
        EXPECT_FALSE(std::filesystem::exists(file)) << index;
    }
    model->deletePreset(0);
    EXPECT_EQ(namesOf(model->savedPresets()), std::vector<std::string>{"A"});
    EXPECT_EQ(savedFile(), std::vector<std::string>{"A"});
}

} // namespace
} // namespace kelvra
