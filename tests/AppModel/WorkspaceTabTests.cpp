#include "AppModel/WorkspaceTab.h"

#include "WorkspaceFixture.h"
#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvra {
namespace {

struct QueryRow {
    std::string name;
    std::vector<int> panesPerTab;
    int storedIndex;
    std::optional<int> shownTab; // none: no pane tab is shown
};

class WorkspaceQueries : public testing::TestWithParam<QueryRow> {};

// Every query reads the pane tab at the clamped index, across all pane tabs in strip order, and
// none of them moves the stored index.
TEST_P(WorkspaceQueries, AnswerFromTheClampedPaneTab) {
    const QueryRow& row = GetParam();
    auto workspace = test::workspaceWithPanes(row.panesPerTab);
    workspace->setActivePaneTabIndex(row.storedIndex);

    std::vector<Uuid> expectedIds;
    int total = 0;
    for (const auto& tab : workspace->paneTabs()) {
        for (const Uuid& id : tab.paneTree.leafIds())
            expectedIds.push_back(id);
        total += int(tab.paneTree.leafIds().size());
    }
    EXPECT_EQ(workspace->totalPaneCount(), total);
    EXPECT_EQ(workspace->allLeafIDs(), expectedIds);
    ASSERT_EQ(workspace->allLeaves().size(), expectedIds.size());
    for (std::size_t i = 0; i < expectedIds.size(); ++i)
        EXPECT_EQ(workspace->allLeaves()[i].id, expectedIds[i]);

    for (std::size_t tab = 0; tab < workspace->paneTabs().size(); ++tab) {
        for (const Uuid& id : workspace->paneTabs()[tab].paneTree.leafIds()) {
            EXPECT_EQ(workspace->paneTabIndex(id), int(tab));
            ASSERT_TRUE(workspace->leaf(id));
            EXPECT_EQ(workspace->leaf(id)->id, id);
        }
    }
    const Uuid stranger = Uuid::random();
    EXPECT_FALSE(workspace->paneTabIndex(stranger));
    EXPECT_FALSE(workspace->leaf(stranger));

    if (row.shownTab) {
        const auto& shown = workspace->paneTabs()[std::size_t(*row.shownTab)];
        ASSERT_TRUE(workspace->activePaneTab());
        EXPECT_EQ(workspace->activePaneTab()->id, shown.id);
        EXPECT_EQ(workspace->paneTree().leafIds(), shown.paneTree.leafIds());
        EXPECT_EQ(workspace->focusedPaneID(), shown.focusedPaneID);
    } else {
        EXPECT_FALSE(workspace->activePaneTab());
        // A stand-in leaf and focus that match nothing, new on every read.
        EXPECT_NE(workspace->paneTree().leafIds(), workspace->paneTree().leafIds());
        EXPECT_EQ(workspace->paneTree().leaves().front().kind, PaneKind::terminal);
        EXPECT_NE(workspace->focusedPaneID(), workspace->focusedPaneID());
    }
    EXPECT_EQ(workspace->activePaneTabIndex(), row.storedIndex);
}

INSTANTIATE_TEST_SUITE_P(
    WorkspaceTab, WorkspaceQueries,
    testing::Values(QueryRow{"NoPaneTabs", {}, 0, std::nullopt}, QueryRow{"NoPaneTabsIndexTwo", {}, 2, std::nullopt},
                    QueryRow{"FirstOfTwo", {3, 2}, 0, 0}, QueryRow{"SecondOfTwo", {3, 2}, 1, 1},
                    QueryRow{"NegativeShowsFirst", {1, 2, 1}, -3, 0}, QueryRow{"PastEndShowsLast", {1, 2, 1}, 7, 2},
                    QueryRow{"OnePaneOneTab", {1}, 0, 0}),
    [](const auto& row) { return test::rowName(row); });

// Writing the tree or the focus of a workspace without pane tabs is ignored and announces nothing.
TEST(WorkspaceTab, WritesWithoutPaneTabsAreIgnoredSilently) {
    auto workspace = test::workspaceWithPanes({});
    int announcements = 0;
    QObject::connect(workspace.get(), &WorkspaceTab::willChange, [&] { ++announcements; });
    workspace->setFocusedPaneID(Uuid::random());
    workspace->setPaneTree(PaneNode(PaneLeaf{Uuid::random(), PaneKind::browser, std::nullopt}));
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(workspace->paneTabs().empty());
    EXPECT_EQ(workspace->totalPaneCount(), 0);
}

// The focus is written into the pane tab shown (the clamped index) and no other.
TEST(WorkspaceTab, FocusWritesOnlyTheShownPaneTab) {
    auto workspace = test::workspaceWithPanes({2, 2, 2});
    workspace->setActivePaneTabIndex(9);
    const auto before = workspace->paneTabs();
    const Uuid target = before[2].paneTree.leafIds()[1];
    workspace->setFocusedPaneID(target);
    EXPECT_EQ(workspace->paneTabs()[2].focusedPaneID, target);
    EXPECT_EQ(workspace->paneTabs()[0].focusedPaneID, before[0].focusedPaneID);
    EXPECT_EQ(workspace->paneTabs()[1].focusedPaneID, before[1].focusedPaneID);
    EXPECT_EQ(workspace->activePaneTabIndex(), 9);
}

struct FieldRow {
    std::string name;
    std::function<void(WorkspaceTab&)> write;
    std::function<std::string(const WorkspaceTab&)> read;
    bool published;
};

class WorkspaceFieldAnnouncement : public testing::TestWithParam<FieldRow> {};

// A published field is still old-valued when willChange reaches its observer, then its own signal
// follows; a silent field announces nothing at all.
TEST_P(WorkspaceFieldAnnouncement, PublishedBeforeTheChangeSilentNever) {
    const FieldRow& row = GetParam();
    auto workspace = test::workspaceWithPanes({2, 1});
    const std::string before = row.read(*workspace);
    std::vector<std::string> seenAtWillChange;
    int fieldSignals = 0;
    QObject::connect(workspace.get(), &WorkspaceTab::willChange,
                     [&] { seenAtWillChange.push_back(row.read(*workspace)); });
    for (auto changed : {&WorkspaceTab::customTitleChanged, &WorkspaceTab::colorIndexChanged,
                         &WorkspaceTab::borderColorIndexChanged, &WorkspaceTab::groupIDChanged,
                         &WorkspaceTab::paneTabsChanged, &WorkspaceTab::activePaneTabIndexChanged})
        QObject::connect(workspace.get(), changed, [&] { ++fieldSignals; });

    row.write(*workspace);

    EXPECT_NE(row.read(*workspace), before);
    if (row.published) {
        EXPECT_EQ(seenAtWillChange, std::vector<std::string>{before});
        EXPECT_EQ(fieldSignals, 1);
    } else {
        EXPECT_TRUE(seenAtWillChange.empty());
        EXPECT_EQ(fieldSignals, 0);
    }
}

std::string text(const std::optional<std::string>& value) { return value.value_or("<none>"); }
std::string text(const std::optional<int>& value) { return value ? std::to_string(*value) : "<none>"; }

INSTANTIATE_TEST_SUITE_P(
    WorkspaceTab, WorkspaceFieldAnnouncement,
    testing::Values(
        FieldRow{"CustomTitle", [](WorkspaceTab& w) { w.setCustomTitle("api"); },
                 [](const WorkspaceTab& w) { return text(w.customTitle()); }, true},
        FieldRow{"ColorIndex", [](WorkspaceTab& w) { w.setColorIndex(4); },
                 [](const WorkspaceTab& w) { return text(w.colorIndex()); }, true},
        FieldRow{"BorderColorIndex", [](WorkspaceTab& w) { w.setBorderColorIndex(2); },
                 [](const WorkspaceTab& w) { return text(w.borderColorIndex()); }, true},
        FieldRow{"GroupID", [](WorkspaceTab& w) { w.setGroupID(Uuid::random()); },
                 [](const WorkspaceTab& w) { return w.groupID() ? w.groupID()->toString() : "<none>"; }, true},
        FieldRow{"ActivePaneTabIndex", [](WorkspaceTab& w) { w.setActivePaneTabIndex(1); },
                 [](const WorkspaceTab& w) { return std::to_string(w.activePaneTabIndex()); }, true},
        FieldRow{"FocusInsideAPaneTab", [](WorkspaceTab& w) { w.setFocusedPaneID(w.paneTree().leafIds()[1]); },
                 [](const WorkspaceTab& w) { return w.focusedPaneID().toString(); }, true},
        FieldRow{"TreeInsideAPaneTab",
                 [](WorkspaceTab& w) { w.setPaneTree(*w.paneTree().removing(w.paneTree().leafIds()[0])); },
                 [](const WorkspaceTab& w) { return std::to_string(w.totalPaneCount()); }, true},
        FieldRow{"PaneTabs", [](WorkspaceTab& w) { w.setPaneTabs({}); },
                 [](const WorkspaceTab& w) { return std::to_string(w.paneTabs().size()); }, true},
        FieldRow{"OriginDirectory", [](WorkspaceTab& w) { w.setOriginDirectory("/srv/app"); },
                 [](const WorkspaceTab& w) { return text(w.originDirectory()); }, false},
        FieldRow{"IsolationContainer", [](WorkspaceTab& w) { w.setIsolationContainer("kelvra-iso-0123456789ab"); },
                 [](const WorkspaceTab& w) { return text(w.isolationContainer()); }, false},
        FieldRow{"IsolationProfile", [](WorkspaceTab& w) { w.setIsolationProfile("node"); },
                 [](const WorkspaceTab& w) { return text(w.isolationProfile()); }, false},
        FieldRow{"CrewExempt", [](WorkspaceTab& w) { w.setCrewExempt(true); },
                 [](const WorkspaceTab& w) { return std::string(w.crewExempt() ? "yes" : "no"); }, false}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
