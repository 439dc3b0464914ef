// Workspace groups: hand-made and automatic groups, applying a new sidebar order, the group
// header's operations, and which of them save the layout.
#include "AppModelFixture.h"
#include "LayoutFileProbe.h"

#include "Workspaces/RowName.h"
#include "core/DataPaths.h"

#include <map>
#include <sstream>

namespace kelvra {
namespace {

using test::AppModelTest;

// Workspaces named by one letter each; order() shows them as "A:Group 1 B C", each with its
// group's name when it has one.
class GroupsTest : public AppModelTest {
protected:
    std::shared_ptr<WorkspaceTab> add(char letter, std::optional<std::string> folder = std::nullopt,
                                      std::optional<Uuid> group = std::nullopt) {
        auto workspace = test::workspaceWithPanes({1});
        workspace->setOriginDirectory(std::move(folder));
        workspace->setGroupID(group);
        letters[workspace->id()] = letter;
        model->addWorkspace(workspace);
        return workspace;
    }
    // Each workspace opened for its folder and filed under its project.
    void openFolders(const std::vector<std::string>& folders) {
        char letter = 'A';
        for (const std::string& folder : folders)
            model->autoGroupIfNeeded(*add(letter++, folder == "~" ? DataPaths::homeDirectory().string() : folder));
    }
    Uuid idOf(char letter) const {
        for (const auto& [id, name] : letters) {
            if (name == letter)
                return id;
        }
        return Uuid::random();
    }
    // A group made by hand around each listed workspace in turn.
    Uuid groupAround(char letter) {
        model->createGroup(idOf(letter));
        return *model->tabs()[std::size_t(indexOf(letter))]->groupID();
    }
    // A hand-made group around the first workspace listed, joined by the others.
    Uuid groupOf(const std::string& members) {
        const Uuid group = groupAround(members.front());
        for (char letter : members.substr(1))
            model->assign(idOf(letter), group);
        return group;
    }
    void addAll(const std::string& workspaces) {
        for (char letter : workspaces)
            add(letter);
    }
    int indexOf(char letter) const {
        for (std::size_t i = 0; i < model->tabs().size(); ++i) {
            if (model->tabs()[i]->id() == idOf(letter))
                return int(i);
        }
        return -1;
    }
    std::string order() const {
        std::ostringstream text;
        for (const auto& workspace : model->tabs()) {
            if (text.tellp() > 0)
                text << ' ';
            text << letters.at(workspace->id());
            if (workspace->groupID())
                text << ':' << (model->group(*workspace->groupID()) ? model->group(*workspace->groupID())->name : "?");
        }
        return text.str();
    }
    std::vector<std::string> groupNames() const {
        std::vector<std::string> names;
        for (const WorkspaceGroup& group : model->groups())
            names.push_back(group.name);
        return names;
    }

    std::map<Uuid, char> letters;
    test::LayoutFileProbe probe{*model, *scheduler};
};

struct GroupNameRow {
    std::string name;
    std::vector<std::string> taken;
    std::string expected;
};

class HandMadeGroupName : public GroupsTest, public testing::WithParamInterface<GroupNameRow> {};

TEST_P(HandMadeGroupName, SmallestFreeNumberComparedExactly) {
    const GroupNameRow& row = GetParam();
    std::vector<WorkspaceGroup> groups;
    char letter = 'A';
    for (const std::string& taken : row.taken) {
        groups.push_back({Uuid::random(), taken, std::nullopt, false, std::nullopt});
        add(letter++, std::nullopt, groups.back().id);
    }
    model->setGroups(groups);
    add('Z');
    model->createGroup(idOf('Z'));
    EXPECT_EQ(model->group(*model->tabs().back()->groupID())->name, row.expected);
    EXPECT_EQ(model->groups().back().colorIndex, std::nullopt);
    EXPECT_EQ(model->groups().back().autoProjectPath, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, HandMadeGroupName,
    testing::Values(GroupNameRow{"First", {}, "Group 1"}, GroupNameRow{"FillsTheGap", {"Group 1", "Group 3"}, "Group 2"},
                    GroupNameRow{"AfterTheRun", {"Group 2", "Group 1"}, "Group 3"},
                    GroupNameRow{"LowerCaseIsAnotherName", {"group 1"}, "Group 1"},
                    GroupNameRow{"PaddedNumberIsAnotherName", {"Group 01"}, "Group 1"}),
    [](const auto& row) { return test::rowName(row); });

// A one-member group stays where its workspace stood; a workspace already grouped is left alone.
TEST_F(GroupsTest, NewGroupStaysInPlace) {
    addAll("ABC");
    probe.settle();
    model->createGroup(idOf('B'));
    EXPECT_EQ(order(), "A B:Group 1 C");
    EXPECT_TRUE(probe.savedByTheOperation());
    probe.settle();
    model->createGroup(idOf('B'));
    model->createGroup(Uuid::random());
    EXPECT_EQ(order(), "A B:Group 1 C");
    EXPECT_EQ(model->groups().size(), 1U);
    EXPECT_FALSE(probe.writtenWithin(std::chrono::seconds(5)));
}

struct AutoGroupRow {
    std::string name;
    std::vector<std::string> folders; // "~" stands for the home folder
    std::string order;
    std::vector<std::optional<int>> colors; // of groups(), in order
};

class AutomaticGroup : public GroupsTest, public testing::WithParamInterface<AutoGroupRow> {};

TEST_P(AutomaticGroup, OnePerProjectFolder) {
    const AutoGroupRow& row = GetParam();
    openFolders(row.folders);
    EXPECT_EQ(order(), row.order);
    std::vector<std::optional<int>> colors;
    for (const WorkspaceGroup& group : model->groups())
        colors.push_back(group.colorIndex);
    EXPECT_EQ(colors, row.colors);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, AutomaticGroup,
    testing::Values(
        AutoGroupRow{"SameFolderSharesOneAtTheBlocksEnd", {"/srv/api", "/srv/web", "/srv/api"}, "A:api C:api B:web", {5, 3}},
        AutoGroupRow{"HomeAndRootStayUngrouped", {"~", "/", "/srv/web"}, "A B C:web", {3}},
        AutoGroupRow{"SameNameElsewhereNumbered", {"/srv/api", "/home/dev/api"}, "A:api B:api \xC2\xB7 2", {5, 5}},
        AutoGroupRow{"TrailingSlashIsAnotherProject", {"/srv/api", "/srv/api/"}, "A:api B:api \xC2\xB7 2", {5, 5}}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(GroupsTest, AutomaticGroupKeepsCollectingUnderANewNameAndComesBackAfterPruning) {
    openFolders({"/srv/api"});
    const Uuid first = model->groups().front().id;
    model->renameGroup(first, "Backend");
    model->autoGroupIfNeeded(*add('B', "/srv/api"));
    EXPECT_EQ(order(), "A:Backend B:Backend");

    model->ungroup(first);
    EXPECT_TRUE(model->groups().empty());
    model->autoGroupIfNeeded(*add('C', "/srv/api"));
    EXPECT_EQ(order(), "A B C:api");
    ASSERT_EQ(model->groups().size(), 1U);
    EXPECT_NE(model->groups().front().id, first);
    EXPECT_EQ(model->groups().front().colorIndex, 5);
}

TEST_F(GroupsTest, AutomaticGroupingLeavesGroupedAndFolderlessWorkspacesAlone) {
    add('A', "/srv/api");
    const Uuid mine = groupAround('A');
    model->autoGroupIfNeeded(*model->tabs().front());
    model->autoGroupIfNeeded(*add('B'));
    EXPECT_EQ(order(), "A:Group 1 B");
    EXPECT_EQ(model->groups().size(), 1U);
    EXPECT_EQ(model->groups().front().id, mine);
}

struct ApplyRow {
    std::string name;
    std::vector<std::string> entries; // "B" or "B:1" for a workspace in group 1; "?" names no workspace
    std::string order;
    int activeIndex; // B starts active
};

class ApplyGrouping : public GroupsTest, public testing::WithParamInterface<ApplyRow> {};

// Groups 1 and 2 hold A, B and C, D; the active workspace B stays active wherever it lands.
TEST_P(ApplyGrouping, FollowsTheListKeepingTheActiveWorkspace) {
    const ApplyRow& row = GetParam();
    addAll("ABCDE");
    const Uuid one = groupOf("AB");
    const Uuid two = groupOf("CD");
    model->setActiveTabIndex(1);
    probe.settle();

    WorkspaceGroupingLogic::Entries entries;
    for (const std::string& entry : row.entries) {
        std::optional<Uuid> group;
        if (entry.size() > 2)
            group = entry[2] == '1' ? one : two;
        entries.push_back({idOf(entry[0]), group});
    }
    model->applyGrouping(entries);
    EXPECT_EQ(order(), row.order);
    EXPECT_EQ(model->activeTabIndex(), row.activeIndex);
    EXPECT_EQ(model->tabs()[std::size_t(row.activeIndex)]->id(), idOf('B'));
    EXPECT_TRUE(probe.savedByTheOperation());
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, ApplyGrouping,
    testing::Values(
        ApplyRow{"Reversed", {"E", "D:2", "C:2", "B:1", "A:1"}, "E D:Group 2 C:Group 2 B:Group 1 A:Group 1", 3},
        ApplyRow{"UnknownIdsSkipped", {"?", "A:1", "?", "B:1", "C:2", "D:2", "E"},
                 "A:Group 1 B:Group 1 C:Group 2 D:Group 2 E", 1},
        ApplyRow{"OmittedFollowUngrouped", {"D:2", "C:2", "E"}, "D:Group 2 C:Group 2 E A B", 4},
        ApplyRow{"EmptiedGroupGoes", {"A", "B", "C:2", "D:2", "E"}, "A B C:Group 2 D:Group 2 E", 1}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(GroupsTest, ApplyingPrunesOnlyGroupsWithoutMembers) {
    add('A');
    add('B');
    const Uuid one = groupAround('A');
    groupAround('B');
    model->applyGrouping({{idOf('B'), std::nullopt}, {idOf('A'), one}});
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Group 1"});
}

struct AssignRow {
    std::string name;
    char joining;
    std::string order;
};

class AssignToGroup : public GroupsTest, public testing::WithParamInterface<AssignRow> {};

// Group 1 holds C and D; joining gathers the members at the place of the first one in the list.
TEST_P(AssignToGroup, GathersTheBlockAtItsFirstMember) {
    const AssignRow& row = GetParam();
    addAll("ABCDE");
    const Uuid group = groupOf("CD");
    const Uuid other = groupOf("B");
    probe.settle();
    model->assign(idOf(row.joining), group);
    EXPECT_EQ(order(), row.order);
    EXPECT_EQ(model->group(other) != nullptr, row.joining != 'B');
    EXPECT_TRUE(probe.savedByTheOperation());
}

INSTANTIATE_TEST_SUITE_P(AppModel, AssignToGroup,
                         testing::Values(AssignRow{"FromBelowLandsAtTheEnd", 'E', "A B:Group 2 C:Group 1 D:Group 1 E:Group 1"},
                                         AssignRow{"FromAbovePullsTheBlockUp", 'A', "A:Group 1 C:Group 1 D:Group 1 B:Group 2 E"},
                                         AssignRow{"FromAnotherGroupLeavesIt", 'B', "A B:Group 1 C:Group 1 D:Group 1 E"}),
                         [](const auto& row) { return test::rowName(row); });

struct NoOpRow {
    std::string name;
    std::function<void(AppModel&, const std::function<Uuid(char)>& workspace, const Uuid& group)> operation;
    std::string order;
};

class GroupGesture : public GroupsTest, public testing::WithParamInterface<NoOpRow> {};

// Workspaces A, B:1, C:1, D and a group of D alone: gestures that would change nothing leave
// everything as it was and save nothing.
TEST_P(GroupGesture, SavesExactlyWhenItChangesSomething) {
    const NoOpRow& row = GetParam();
    addAll("ABCD");
    const Uuid group = groupOf("BC");
    groupOf("D");
    probe.settle();
    const std::string before = order();
    row.operation(*model, [this](char letter) { return idOf(letter); }, group);
    EXPECT_EQ(order(), row.order);
    EXPECT_EQ(probe.savedByTheOperation(), row.order != before);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, GroupGesture,
    testing::Values(
        NoOpRow{"DropTheLastMemberOntoItsGroup", [](AppModel& m, auto w, const Uuid& g) { m.dropWorkspace(w('C'), g); },
                "A B:Group 1 C:Group 1 D:Group 2"},
        NoOpRow{"DropAnotherMemberMovesItToTheEnd",
                [](AppModel& m, auto w, const Uuid& g) { m.dropWorkspace(w('B'), g); }, "A C:Group 1 B:Group 1 D:Group 2"},
        NoOpRow{"DropAnOutsiderJoinsAtTheEnd", [](AppModel& m, auto w, const Uuid& g) { m.dropWorkspace(w('A'), g); },
                "B:Group 1 C:Group 1 A:Group 1 D:Group 2"},
        NoOpRow{"DropOntoAGroupOfItselfAlone",
                [](AppModel& m, auto w, const Uuid&) { m.dropWorkspace(w('D'), *m.tabs().back()->groupID()); },
                "A B:Group 1 C:Group 1 D:Group 2"},
        NoOpRow{"DropOntoAnUnknownGroup", [](AppModel& m, auto w, const Uuid&) { m.dropWorkspace(w('A'), Uuid::random()); },
                "A B:Group 1 C:Group 1 D:Group 2"},
        NoOpRow{"MoveToTheEnd", [](AppModel& m, auto, const Uuid& g) { m.moveWorkspaceGroupToEnd(g); },
                "A D:Group 2 B:Group 1 C:Group 1"},
        NoOpRow{"MoveTheLastGroupToTheEnd",
                [](AppModel& m, auto, const Uuid&) { m.moveWorkspaceGroupToEnd(*m.tabs().back()->groupID()); },
                "A B:Group 1 C:Group 1 D:Group 2"},
        NoOpRow{"UngroupKeepsThePlaces", [](AppModel& m, auto, const Uuid& g) { m.ungroup(g); }, "A B C D:Group 2"},
        NoOpRow{"UngroupAnUnknownGroup", [](AppModel& m, auto, const Uuid&) { m.ungroup(Uuid::random()); },
                "A B:Group 1 C:Group 1 D:Group 2"}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(GroupsTest, GroupGesturesWithoutWorkspacesDoNothing) {
    const WorkspaceGroup stray{Uuid::random(), "Stray", std::nullopt, false, std::nullopt};
    model->setGroups({stray});
    model->moveWorkspaceGroupToEnd(stray.id);
    model->ungroup(stray.id);
    EXPECT_EQ(model->groups(), std::vector<WorkspaceGroup>{stray});
}

// The members are the first and third of five; the fourth is shown and stays shown.
TEST_F(GroupsTest, CloseGroupClosesExactlyItsMembers) {
    const WorkspaceGroup group{Uuid::random(), "Scattered", std::nullopt, false, std::nullopt};
    model->setGroups({group});
    add('A', std::nullopt, group.id);
    add('B');
    add('C', std::nullopt, group.id);
    add('D');
    add('E');
    model->setActiveTabIndex(3);
    model->closeGroup(group.id);
    EXPECT_EQ(order(), "B D E");
    EXPECT_EQ(model->activeTab()->id(), idOf('D'));
    EXPECT_TRUE(model->groups().empty());
    EXPECT_EQ(probe.settledFile()["tabs"].size(), 3U);
}

struct RenameGroupRow {
    std::string name;
    std::string typed;
    std::string stored;
};

class RenameGroup : public GroupsTest, public testing::WithParamInterface<RenameGroupRow> {};

TEST_P(RenameGroup, TrimsSpacesAndTabsAndIgnoresBlanks) {
    const RenameGroupRow& row = GetParam();
    add('A');
    const Uuid group = groupAround('A');
    probe.settle();
    model->renameGroup(group, row.typed);
    EXPECT_EQ(model->group(group)->name, row.stored);
    const bool renamed = row.stored != "Group 1";
    ASSERT_EQ(probe.savedByTheOperation(), renamed);
    if (renamed) {
        EXPECT_EQ(probe.settledFile()["groups"][0]["name"], row.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(AppModel, RenameGroup,
                         testing::Values(RenameGroupRow{"Plain", "Backend", "Backend"},
                                         RenameGroupRow{"SpacesAndTabsAround", " \tBackend  ", "Backend"},
                                         RenameGroupRow{"LineBreaksKept", "\nBackend", "\nBackend"},
                                         RenameGroupRow{"OnlySpacesKeepsTheName", "  \t ", "Group 1"},
                                         RenameGroupRow{"Empty", "", "Group 1"}),
                         [](const auto& row) { return test::rowName(row); });

// Any index is kept as given; collapsing flips and is saved; activating a member expands it
// again, written with the next save.
TEST_F(GroupsTest, ColourAndCollapseAreSaved) {
    add('A');
    add('B');
    const Uuid group = groupAround('A');
    probe.settle();
    model->setGroupColor(group, 42);
    ASSERT_TRUE(probe.savedByTheOperation());
    EXPECT_EQ(probe.settledFile()["groups"][0]["colorIndex"], 42);
    model->setGroupColor(group, std::nullopt);
    ASSERT_TRUE(probe.savedByTheOperation());
    EXPECT_FALSE(probe.settledFile()["groups"][0].contains("colorIndex"));

    model->setActiveTabIndex(1);
    model->toggleGroupCollapsed(group);
    ASSERT_TRUE(probe.savedByTheOperation());
    EXPECT_EQ(probe.settledFile()["groups"][0]["isCollapsed"], true);
    probe.settle();
    model->activateTab(0);
    EXPECT_FALSE(model->group(group)->isCollapsed);
    EXPECT_FALSE(probe.writtenWithin(std::chrono::seconds(5)));

    model->setGroupColor(Uuid::random(), 1);
    model->toggleGroupCollapsed(Uuid::random());
    model->renameGroup(Uuid::random(), "Other");
    EXPECT_FALSE(probe.writtenWithin(std::chrono::seconds(5)));
}

} // namespace
} // namespace kelvra
