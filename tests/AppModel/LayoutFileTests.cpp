// session_layout.json: its bytes for a fixed model, when saves happen, where the file goes and
// how it is written, and what the reader accepts.
#include "AppModelFixture.h"

#include <nlohmann/json.hpp>

#include "Workspaces/RowName.h"
#include "core/StoreFile.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::AppModelTest;

Uuid id(const char* text) {
    return *Uuid::parse(text);
}

PaneLeaf leaf(const char* paneId, PaneKind kind, std::optional<std::string> title = std::nullopt) {
    return {id(paneId), kind, std::move(title)};
}

PaneNode branch(SplitAxis axis, std::vector<std::pair<double, PaneNode>> children) {
    PaneBranch result{Uuid::random(), axis, {}};
    for (auto& [flex, node] : children)
        result.children.push_back({flex, std::move(node)});
    return result;
}

WorkspaceTab::PaneTab paneTab(std::optional<std::string> title, PaneNode tree) {
    const Uuid focus = tree.leafIds().front();
    return {Uuid::random(), std::move(title), std::move(tree), focus, std::nullopt};
}

// Three workspaces covering every pane kind there is, grouped and ungrouped, isolated, exempt from
// the crew, and one without pane tabs; ids given in lower case come out upper-case.
void buildFixedModel(AppModelTest& test, bool withGroups) {
    AppModel& model = *test.model;
    const Uuid apiGroup = id("5d1f2e3c-4b5a-4978-8a6b-5c4d3e2f1a0b");
    if (withGroups)
        model.setGroups({WorkspaceGroup{apiGroup, "api", 3, false, "/srv/api"},
                         WorkspaceGroup{id("9E8D7C6B-5A49-4837-A261-504F3E2D1C0B"), "Docs", std::nullopt, true,
                                        std::nullopt}});

    WorkspaceTab::Fields api;
    api.id = Uuid::random();
    api.customTitle = "API";
    api.colorIndex = 2;
    api.borderColorIndex = 5;
    if (withGroups)
        api.groupID = apiGroup;
    api.originDirectory = "/srv/api";
    api.paneTabs = {
        paneTab("Main",
                branch(SplitAxis::horizontal,
                       {{0.5, leaf("a1b2c3d4-0001-4000-8000-000000000001", PaneKind::terminal, "Server")},
                        {1.5, branch(SplitAxis::vertical,
                                     {{1.0, leaf("A1B2C3D4-0002-4000-8000-000000000002", PaneKind::terminal)},
                                      {1.0, leaf("A1B2C3D4-0003-4000-8000-000000000003", PaneKind::gitReview)}})}})),
        paneTab(std::nullopt, leaf("A1B2C3D4-0004-4000-8000-000000000004", PaneKind::terminal))};
    auto apiWorkspace = std::make_shared<WorkspaceTab>(std::move(api));
    apiWorkspace->setActivePaneTabIndex(1);
    apiWorkspace->setCrewExempt(true);
    test.addSession(id("A1B2C3D4-0001-4000-8000-000000000001"), "/");
    test.addSession(id("A1B2C3D4-0002-4000-8000-000000000002"), "/usr", true);
    model.gitReviewModels().insert(id("A1B2C3D4-0003-4000-8000-000000000003"),
                                   std::make_unique<GitReviewModel>("/srv/api"));

    WorkspaceTab::Fields kinds;
    kinds.id = Uuid::random();
    kinds.isolationContainer = "kelvra-iso-0123456789ab";
    kinds.isolationProfile = "node";
    std::vector<std::pair<double, PaneNode>> others;
    const char* otherIds[] = {"B0000000-0000-4000-8000-000000000001", "B0000000-0000-4000-8000-000000000002",
                              "B0000000-0000-4000-8000-000000000003", "B0000000-0000-4000-8000-000000000004",
                              "B0000000-0000-4000-8000-000000000005", "B0000000-0000-4000-8000-000000000006",
                              "B0000000-0000-4000-8000-000000000007"};
    const PaneKind otherKinds[] = {PaneKind::browser, PaneKind::pullRequest, PaneKind::fileViewer, PaneKind::automations,
                                   PaneKind::swarm,   PaneKind::race,        PaneKind::claudeChat};
    for (std::size_t i = 0; i < std::size(otherKinds); ++i)
        others.push_back({1.0, leaf(otherIds[i], otherKinds[i])});
    kinds.paneTabs = {paneTab("Everything", branch(SplitAxis::vertical, std::move(others)))};

    WorkspaceTab::Fields empty;
    empty.id = Uuid::random();
    empty.customTitle = "Empty";

    model.addWorkspace(std::move(apiWorkspace));
    model.addWorkspace(std::make_shared<WorkspaceTab>(std::move(kinds)));
    model.addWorkspace(std::make_shared<WorkspaceTab>(std::move(empty)));
    model.setActiveTabIndex(1);
}

std::string fileBytes(const std::filesystem::path& file) {
    return DataPaths::readBounded(file, 1 << 20).value_or("<missing>");
}

struct GoldenRow {
    std::string name;
    bool withGroups;
    std::string golden;
};

class LayoutGolden : public AppModelTest, public testing::WithParamInterface<GoldenRow> {};

TEST_P(LayoutGolden, FixedModelWritesTheExpectedBytes) {
    buildFixedModel(*this, GetParam().withGroups);
    model->persistSession();
    model->waitForLayoutWrites();
    const auto golden = std::filesystem::path(KELVRA_LAYOUT_GOLDEN_DIR) / GetParam().golden;
    EXPECT_EQ(fileBytes(SessionSnapshot::filePath()), fileBytes(golden)) << "golden file " << golden;
    // What was written reads back as what was snapshot.
    const auto reread = SessionSnapshot::read(SessionSnapshot::filePath());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->toJson(), model->sessionSnapshot().toJson());
}

INSTANTIATE_TEST_SUITE_P(AppModel, LayoutGolden,
                         testing::Values(GoldenRow{"WithGroups", true, "session_layout_groups.json"},
                                         GoldenRow{"WithoutGroups", false, "session_layout_no_groups.json"}),
                         [](const auto& row) { return test::rowName(row); });

class LayoutSaving : public AppModelTest {
protected:
    bool written() const {
        model->waitForLayoutWrites();
        return std::filesystem::exists(SessionSnapshot::filePath());
    }
    void forget() const {
        model->waitForLayoutWrites();
        std::filesystem::remove(SessionSnapshot::filePath());
    }
    // Adds a workspace and lets its own save land, so a test starts without a pending write.
    std::shared_ptr<WorkspaceTab> settledWorkspace(const std::vector<int>& panes) {
        auto workspace = test::workspaceWithPanes(panes);
        model->addWorkspace(workspace);
        scheduler->advance(10s);
        forget();
        return workspace;
    }
};

// Ten requests 0.1 s apart give one write, 0.5 s after the last.
TEST_F(LayoutSaving, BurstWritesOnceHalfASecondAfterTheLast) {
    settledWorkspace({1});
    for (int i = 0; i < 10; ++i) {
        model->persistSessionSoon();
        scheduler->advance(100ms);
    }
    scheduler->advance(399ms);
    EXPECT_FALSE(written());
    scheduler->advance(1ms);
    EXPECT_TRUE(written());
    forget();
    scheduler->advance(10s);
    EXPECT_FALSE(written());
}

// Focus moving about inside a workspace is one change burst: written 1 s after its last change,
// plus the save's own 0.5 s.
TEST_F(LayoutSaving, WorkspaceChangeWritesOneAndAHalfSecondsLater) {
    auto workspace = settledWorkspace({3});
    const auto panes = workspace->allLeafIDs();
    workspace->setFocusedPaneID(panes[1]);
    scheduler->advance(600ms);
    workspace->setFocusedPaneID(panes[2]);
    scheduler->advance(1499ms);
    EXPECT_FALSE(written());
    scheduler->advance(1ms);
    ASSERT_TRUE(written());
    forget();
    scheduler->advance(10s);
    EXPECT_FALSE(written());
}

// A cd, a silent field or a workspace switch schedules nothing; the next save that something
// else causes carries them.
TEST_F(LayoutSaving, SilentChangesWaitForTheNextSave) {
    const test::TempDir start;
    const test::TempDir moved;
    auto workspace = settledWorkspace({1});
    model->addWorkspace(test::workspaceWithPanes({1}));
    scheduler->advance(10s);
    forget();
    const Uuid pane = workspace->allLeafIDs().front();
    TerminalSession& session = addSession(pane, start.path().string());
    session.consume("\x1b]7;file://localhost" + moved.path().string() + "\x07");
    ASSERT_EQ(session.workingDirectory(), moved.path().string());
    workspace->setOriginDirectory("/srv/elsewhere");
    workspace->setCrewExempt(true);
    model->setActiveTabIndex(1);
    scheduler->advance(10s);
    EXPECT_FALSE(written());

    model->persistSessionSoon();
    scheduler->advance(500ms);
    model->waitForLayoutWrites();
    const Json saved = StoreFile::parse(fileBytes(SessionSnapshot::filePath()));
    EXPECT_EQ(saved["activeTabIndex"], 1);
    EXPECT_EQ(saved["tabs"][0]["originDirectory"], "/srv/elsewhere");
    EXPECT_EQ(saved["tabs"][0]["crewExempt"], true);
    EXPECT_EQ(saved["tabs"][0]["paneTabs"][0]["root"]["leaf"]["_0"]["workingDirectory"], moved.path().string());
}

// Without a workspace nothing is written: the file keeps the last layout that had one.
TEST_F(LayoutSaving, NoWorkspaceWritesNothing) {
    model->persistSessionSoon();
    scheduler->advance(10s);
    EXPECT_FALSE(written());
    model->persistSession();
    EXPECT_FALSE(written());
}

// A save still pending when the application quits is written on the way out.
TEST_F(LayoutSaving, PendingSaveIsWrittenAtQuit) {
    auto workspace = settledWorkspace({1});
    workspace->setCustomTitle("Renamed");
    model->persistSessionSoon();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_TRUE(written());
    EXPECT_EQ(StoreFile::parse(fileBytes(SessionSnapshot::filePath()))["tabs"][0]["customTitle"], "Renamed");
}

struct ProfileRow {
    std::string name;
    std::optional<std::string> profile;
    std::string folder;
};

class LayoutLocation : public LayoutSaving, public testing::WithParamInterface<ProfileRow> {};

// The file lands in the profile's data directory, private from its first byte, with no temporary
// file left beside it.
TEST_P(LayoutLocation, PrivateFileInTheProfilesDataDirectory) {
    const ProfileRow& row = GetParam();
    const test::ScopedEnv profile("KELVRA_DATA_PROFILE", row.profile ? row.profile->c_str() : nullptr);
    settledWorkspace({2});
    model->persistSession();
    model->waitForLayoutWrites();
    const auto file = DataPaths::homeDirectory() / row.folder / "session_layout.json";
    ASSERT_EQ(SessionSnapshot::filePath(), file);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(test::modeOf(file), 0600u);
    // The model's stores keep folders of their own there (scrollback, agent logins).
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (!entry.is_directory()) {
            EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AppModel, LayoutLocation,
                         testing::Values(ProfileRow{"DefaultProfile", std::nullopt, ".kelvra-ide"},
                                         ProfileRow{"NamedProfile", "work", ".kelvra-ide-work"}),
                         [](const auto& row) { return test::rowName(row); });

// ---- reading ----

const std::string paneJson = R"({"leaf":{"_0":{"id":"a1b2c3d4-0001-4000-8000-000000000001","kind":"terminal"}}})";

std::string layoutWith(const std::string& tab, const std::string& extra = "") {
    return R"({"version":1,"activeTabIndex":0,"tabs":[)" + tab + "]" + extra + "}";
}

struct ReadRow {
    std::string name;
    std::string document;
    // None: unreadable. Otherwise the pane tabs of the first workspace and its crew exemption.
    std::optional<std::pair<std::size_t, bool>> expected;
    std::size_t groups = 0;
};

class LayoutReading : public testing::TestWithParam<ReadRow> {};

TEST_P(LayoutReading, AllOrNothing) {
    const ReadRow& row = GetParam();
    const test::TempDir folder;
    const auto file = folder.write("session_layout.json", row.document);
    const auto snapshot = SessionSnapshot::read(file);
    ASSERT_EQ(snapshot.has_value(), row.expected.has_value());
    if (!snapshot)
        return;
    ASSERT_FALSE(snapshot->tabs.empty());
    EXPECT_EQ(snapshot->tabs.front().paneTabs.size(), row.expected->first);
    EXPECT_EQ(snapshot->tabs.front().crewExempt, row.expected->second);
    EXPECT_EQ(snapshot->groups.size(), row.groups);
}

const std::pair<std::size_t, bool> onePaneTab{1, false};

INSTANTIATE_TEST_SUITE_P(
    AppModel, LayoutReading,
    testing::Values(
        ReadRow{"OlderRootAlone", layoutWith(R"({"root":)" + paneJson + "}"), onePaneTab},
        ReadRow{"EmptyPaneTabsWinOverRoot", layoutWith(R"({"root":)" + paneJson + R"(,"paneTabs":[]})"),
                std::pair<std::size_t, bool>{0, false}},
        ReadRow{"NullOptionalsReadAsAbsent",
                layoutWith(R"({"customTitle":null,"groupID":null,"colorIndex":null,"crewExempt":null,"paneTabs":[{"root":)" +
                               paneJson + "}]}",
                           R"(,"groups":null)"),
                onePaneTab},
        ReadRow{"UnknownKeysIgnored",
                layoutWith(R"({"paneTabs":[{"root":)" + paneJson + R"(}],"crewExempt":true,"future":[1,2]})",
                           R"(,"windowFrame":"0 0 800 600")"),
                std::pair<std::size_t, bool>{1, true}},
        ReadRow{"GroupsRead",
                layoutWith(R"({"paneTabs":[]})",
                           R"(,"groups":[{"id":"9e8d7c6b-5a49-4837-a261-504f3e2d1c0b","name":"Docs","isCollapsed":true}])"),
                std::pair<std::size_t, bool>{0, false}, 1},
        ReadRow{"VersionTwo", R"({"version":2,"activeTabIndex":0,"tabs":[]})", std::nullopt},
        ReadRow{"MissingActiveTabIndex", R"({"version":1,"tabs":[]})", std::nullopt},
        ReadRow{"LeafWithoutItsWrapper",
                layoutWith(R"({"paneTabs":[{"root":{"leaf":{"id":"a1b2c3d4-0001-4000-8000-000000000001","kind":"terminal"}}}]})"),
                std::nullopt},
        ReadRow{"NodeWithBothKeys",
                layoutWith(R"({"paneTabs":[{"root":{"leaf":{"_0":{"id":"a1b2c3d4-0001-4000-8000-000000000001","kind":"terminal"}},"branch":{"axis":"vertical","children":[]}}}]})"),
                std::nullopt},
        ReadRow{"PaneIdNotAUuid",
                layoutWith(R"({"paneTabs":[{"root":{"leaf":{"_0":{"id":"pane-1","kind":"terminal"}}}}]})"), std::nullopt},
        ReadRow{"UrlOfTheWrongType",
                layoutWith(R"({"paneTabs":[{"root":{"leaf":{"_0":{"id":"a1b2c3d4-0001-4000-8000-000000000001","kind":"browser","url":7}}}}]})"),
                std::nullopt},
        ReadRow{"PullRequestWithoutNumber",
                layoutWith(R"({"paneTabs":[{"root":{"leaf":{"_0":{"id":"a1b2c3d4-0001-4000-8000-000000000001","kind":"pullRequest","pullRequest":{"host":"github.com","owner":"acme","name":"api"}}}}}]})"),
                std::nullopt},
        ReadRow{"GroupWithoutName",
                layoutWith(R"({"paneTabs":[]})",
                           R"(,"groups":[{"id":"9e8d7c6b-5a49-4837-a261-504f3e2d1c0b","isCollapsed":true}])"),
                std::nullopt},
        ReadRow{"NotJson", "{\"version\":1,", std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

// The reader takes a file of exactly 1 MiB and ignores one byte more.
TEST(LayoutReading, OneMebibyteAtMost) {
    const test::TempDir folder;
    std::string document = layoutWith(R"({"paneTabs":[]})");
    document.append(SessionSnapshot::maxFileBytes - document.size(), ' ');
    const auto file = folder.write("session_layout.json", document);
    EXPECT_TRUE(SessionSnapshot::read(file));
    folder.write("session_layout.json", document + " ");
    EXPECT_FALSE(SessionSnapshot::read(file));
}

} // namespace
} // namespace kelvra
