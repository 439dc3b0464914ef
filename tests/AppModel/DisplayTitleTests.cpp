// Display titles, folder lines and aura colours, from real sessions and agent trackers.
#include "AppModelFixture.h"

#include "Workspaces/RowName.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace kelvra {
namespace {

using test::AppModelTest;

struct PaneTitleRow {
    std::string name;
    PaneKind kind;
    std::optional<std::string> customTitle;
    // Gives the pane what it has: a session, a tracker, a model. `folder` exists and ends in "app".
    std::function<void(AppModelTest&, const Uuid& pane, const std::string& folder)> give;
    std::string expected;
};

class PaneTitle : public AppModelTest, public testing::WithParamInterface<PaneTitleRow> {};

TEST_P(PaneTitle, FollowsTheKindsRules) {
    const PaneTitleRow& row = GetParam();
    const test::TempDir temp;
    const auto folder = temp.path() / "src" / "app";
    std::filesystem::create_directories(folder);
    const PaneLeaf leaf{Uuid::random(), row.kind, row.customTitle};
    auto workspace = test::workspaceOf({test::paneTabOf({leaf})});
    if (row.give)
        row.give(*this, leaf.id, folder.string());
    EXPECT_EQ(model->paneDisplayTitle(leaf.id, *workspace), row.expected);
    EXPECT_EQ(model->displayTitle(*workspace), row.expected);
}

void plainShell(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    test.addSession(pane, folder);
}

void programTitled(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    test.addSession(pane, folder).consume(std::string_view("\x1b]2;vim main.c\x07"));
}

void agentStarted(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    programTitled(test, pane, folder);
    test.addTracker(pane).commandSubmitted("claude");
}

void agentAsked(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    agentStarted(test, pane, folder);
    test.model->agentTrackers().find(pane)->commandSubmitted("fix the login bug");
}

void trackerWithoutAgent(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    programTitled(test, pane, folder);
    test.addTracker(pane).commandSubmitted("ls -la");
}

void gitReview(AppModelTest& test, const Uuid& pane, const std::string& folder) {
    test.model->gitReviewModels().insert(pane, std::make_unique<GitReviewModel>(folder));
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, PaneTitle,
    testing::Values(
        PaneTitleRow{"CustomTitleWinsOverEverything", PaneKind::terminal, "Build", agentAsked, "Build"},
        PaneTitleRow{"EmptyCustomTitleCountsAsNone", PaneKind::terminal, "", plainShell, "app"},
        PaneTitleRow{"TerminalWithoutSession", PaneKind::terminal, std::nullopt, {}, "Terminal"},
        PaneTitleRow{"PlainShellNamedAfterItsFolder", PaneKind::terminal, std::nullopt, plainShell, "app"},
        PaneTitleRow{"ProgramTitleOverTheFolder", PaneKind::terminal, std::nullopt, programTitled, "vim main.c"},
        PaneTitleRow{"AgentNameOverTheProgramTitle", PaneKind::terminal, std::nullopt, agentStarted,
                     std::string(CLIAgent(CLIAgent::claude).displayName())},
        PaneTitleRow{"AgentsLatestQueryFirst", PaneKind::terminal, std::nullopt, agentAsked, "fix the login bug"},
        PaneTitleRow{"TrackerWithoutAgentFallsThrough", PaneKind::terminal, std::nullopt, trackerWithoutAgent,
                     "vim main.c"},
        PaneTitleRow{"GitReviewNamedAfterItsRepository", PaneKind::gitReview, std::nullopt, gitReview,
                     "Git \u2014 app"},
        PaneTitleRow{"GitReviewWithoutModel", PaneKind::gitReview, std::nullopt, {}, "Git"},
        PaneTitleRow{"BrowserWithoutModel", PaneKind::browser, std::nullopt, {}, "Browser"},
        PaneTitleRow{"PullRequestWithoutModel", PaneKind::pullRequest, std::nullopt, {}, "Pull Request"},
        PaneTitleRow{"FileViewerWithoutModel", PaneKind::fileViewer, std::nullopt, {}, "File"},
        PaneTitleRow{"Automations", PaneKind::automations, std::nullopt, {}, "Automations"},
        PaneTitleRow{"Swarm", PaneKind::swarm, std::nullopt, {}, "Swarm"},
        PaneTitleRow{"Race", PaneKind::race, std::nullopt, {}, "Race"},
        PaneTitleRow{"ClaudeChat", PaneKind::claudeChat, std::nullopt, {}, "Claude Chat"}),
    [](const auto& row) { return test::rowName(row); });

// A workspace's own title wins; a pane of another workspace has no title here, and a workspace
// whose focus matches no pane falls back to "Untitled workspace".
TEST_F(AppModelTest, WorkspaceTitleFallbacks) {
    auto workspace = test::workspaceWithPanes({1});
    auto other = test::workspaceWithPanes({1});
    EXPECT_EQ(model->paneDisplayTitle(other->allLeafIDs().front(), *workspace), std::nullopt);
    EXPECT_EQ(model->displayTitle(*test::workspaceWithPanes({})), "Untitled workspace");
    workspace->setCustomTitle("");
    EXPECT_EQ(model->displayTitle(*workspace), "Terminal");
    workspace->setCustomTitle("api");
    EXPECT_EQ(model->displayTitle(*workspace), "api");
}

struct PathRow {
    std::string name;
    std::optional<std::string> origin; // "$HOME" stands for the home folder, here and in `expected`
    bool sessionInHome;                // a terminal pane whose session sits in ~/projects/web
    std::optional<std::string> expected;
};

class DisplayPath : public AppModelTest, public testing::WithParamInterface<PathRow> {};

TEST_P(DisplayPath, AbbreviatesHomeAtAComponentBoundary) {
    const PathRow& row = GetParam();
    const std::string home = test::testHome().string();
    const auto resolve = [&](const std::string& path) {
        return path.starts_with("$HOME") ? home + path.substr(5) : path;
    };
    auto workspace = test::workspaceWithPanes({2});
    if (row.origin)
        workspace->setOriginDirectory(resolve(*row.origin));
    if (row.sessionInHome) {
        std::filesystem::create_directories(home + "/projects/web");
        addSession(workspace->allLeafIDs().back(), home + "/projects/web");
    }
    EXPECT_EQ(model->displayPath(*workspace), row.expected ? std::optional(resolve(*row.expected)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, DisplayPath,
    testing::Values(PathRow{"OriginInsideHome", "$HOME/projects/app", true, "~/projects/app"},
                    PathRow{"HomeItself", "$HOME", false, "~"},
                    PathRow{"OriginBesideHomeSharingItsPrefix", "$HOMEwork/app", false, "$HOMEwork/app"},
                    PathRow{"OriginOutsideHome", "/srv/app", false, "/srv/app"},
                    PathRow{"EmptyOriginHidesTheTerminalsFolder", "", true, std::nullopt},
                    PathRow{"NoOriginTakesTheFirstSession", std::nullopt, true, "~/projects/web"},
                    PathRow{"NoOriginNoSession", std::nullopt, false, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

struct AuraRow {
    std::string name;
    std::optional<int> own;
    std::optional<std::optional<int>> group; // none: no group; else the group's colour
    bool groupExists;
    std::optional<int> border;
    std::optional<int> expected;
};

class AuraColor : public AppModelTest, public testing::WithParamInterface<AuraRow> {};

TEST_P(AuraColor, OwnThenGroupThenBorder) {
    const AuraRow& row = GetParam();
    auto workspace = test::workspaceWithPanes({1});
    workspace->setColorIndex(row.own);
    workspace->setBorderColorIndex(row.border);
    if (row.group) {
        const Uuid id = Uuid::random();
        workspace->setGroupID(id);
        if (row.groupExists)
            model->setGroups({WorkspaceGroup{id, "api", *row.group, false, std::nullopt}});
    }
    EXPECT_EQ(model->auraColorIndex(*workspace), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, AuraColor,
    testing::Values(AuraRow{"BorderWhenNothingElse", std::nullopt, std::optional<int>(), true, 3, 3},
                    AuraRow{"OwnColourWhateverTheGroup", 1, std::optional<int>(5), true, 3, 1},
                    AuraRow{"GroupColourOverBorder", std::nullopt, std::optional<int>(5), true, 3, 5},
                    AuraRow{"MissingGroupFallsToBorder", std::nullopt, std::optional<int>(5), false, 2, 2},
                    AuraRow{"NoneAtAll", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

// Choosing a theme, even the current one, announces it and saves its name with the settings.
TEST_F(AppModelTest, SetThemeSavesTheSettings) {
    int announced = 0;
    QObject::connect(model.get(), &AppModel::themeChanged, [&] { ++announced; });
    model->setTheme(model->theme());
    EXPECT_EQ(savedSettingsOnceThemeIs("Dark").value("themeName", ""), "Dark");
    model->setTheme(Theme::named("Nord"));
    EXPECT_EQ(model->theme().name, "Nord");
    EXPECT_EQ(model->settings().themeName, "Nord");
    EXPECT_EQ(savedSettingsOnceThemeIs("Nord").value("themeName", ""), "Nord");
    EXPECT_EQ(announced, 2);
}

} // namespace
} // namespace kelvra
