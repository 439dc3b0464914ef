#include <gtest/gtest.h>

#include <functional>

#include "GroupingNotation.h"
#include "RowName.h"
#include "Workspaces/WorkspaceGroupingLogic.h"

namespace kelvra {
namespace {

namespace Logic = WorkspaceGroupingLogic;
using Logic::Placement;
using test::entries;
using test::groupID;
using test::notation;
using test::workspaceID;

constexpr const char* sample = "A:G C:G B D:H E";
// A workspace and a group that no entry of any list carries.
constexpr char stranger = 'F';
constexpr char emptyGroup = 'Z';

// One gesture over a list written in notation; `expected` is the list after it, none when absent.
struct GestureRow {
    std::string name;
    std::string list;
    std::function<std::optional<Logic::Entries>(const Logic::Entries&)> gesture;
    std::optional<std::string> expected;
};

class Gesture : public testing::TestWithParam<GestureRow> {};

TEST_P(Gesture, GivesTheListAfterIt) {
    const GestureRow& row = GetParam();
    const std::optional<Logic::Entries> result = row.gesture(entries(row.list));
    const std::optional<std::string> written = result ? std::optional(notation(*result)) : std::nullopt;
    EXPECT_EQ(written, row.expected);
}

GestureRow insertRow(std::string name, std::string list, char dragged, char target, Placement placement,
                     std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) {
                return Logic::insert(e, workspaceID(dragged), workspaceID(target), placement);
            },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    Insert, Gesture,
    testing::Values(
        insertRow("EBeforeCJoinsG", sample, 'E', 'C', Placement::before, "A:G E:G C:G B D:H"),
        insertRow("BAfterCJoinsGAtItsEnd", sample, 'B', 'C', Placement::after, "A:G C:G B:G D:H E"),
        insertRow("ABeforeBLeavesG", sample, 'A', 'B', Placement::before, "C:G A B D:H E"),
        insertRow("EAfterDJoinsH", sample, 'E', 'D', Placement::after, "A:G C:G B D:H E:H"),
        insertRow("ABeforeCChangesNothing", sample, 'A', 'C', Placement::before, std::nullopt),
        insertRow("OntoItselfBefore", sample, 'C', 'C', Placement::before, std::nullopt),
        insertRow("OntoItselfAfter", sample, 'C', 'C', Placement::after, std::nullopt),
        insertRow("UnknownDragged", sample, stranger, 'C', Placement::after, std::nullopt),
        insertRow("UnknownTarget", sample, 'B', stranger, Placement::after, std::nullopt),
        insertRow("EmptyList", "", 'A', 'B', Placement::after, std::nullopt),
        insertRow("ComparedWithTheNormalizedInput", "A:G B C:G", 'C', 'A', Placement::after, std::nullopt),
        insertRow("EveryRepeatRemovedBeforeReinserting", "A B A:G C", 'A', 'C', Placement::after, "B C A")),
    test::rowName<GestureRow>);

GestureRow moveGroupBesideRow(std::string name, std::string list, char group, char target,
                              Placement placement, std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) {
                return Logic::moveGroup(e, groupID(group), workspaceID(target), placement);
            },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    MoveGroupBeside, Gesture,
    testing::Values(
        moveGroupBesideRow("GAfterE", sample, 'G', 'E', Placement::after, "B D:H E A:G C:G"),
        moveGroupBesideRow("HBeforeCGoesBeforeTheWholeBlock", sample, 'H', 'C', Placement::before,
                           "D:H A:G C:G B E"),
        moveGroupBesideRow("HAfterC", sample, 'H', 'C', Placement::after, "A:G C:G D:H B E"),
        moveGroupBesideRow("GBeforeBIsWhereItStands", sample, 'G', 'B', Placement::before, std::nullopt),
        moveGroupBesideRow("BesideItsOwnMember", sample, 'G', 'A', Placement::before, std::nullopt),
        moveGroupBesideRow("GroupNoEntryCarries", sample, emptyGroup, 'B', Placement::after, std::nullopt),
        moveGroupBesideRow("UnknownTarget", sample, 'G', stranger, Placement::after, std::nullopt),
        moveGroupBesideRow("EmptyList", "", 'G', 'A', Placement::after, std::nullopt)),
    test::rowName<GestureRow>);

GestureRow moveGroupStepRow(std::string name, std::string list, char group, int delta,
                            std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) { return Logic::moveGroup(e, groupID(group), delta); },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    MoveGroupByStep, Gesture,
    testing::Values(moveGroupStepRow("GDownSwapsWithB", sample, 'G', +1, "B A:G C:G D:H E"),
                    moveGroupStepRow("GUpFromTheTop", sample, 'G', -1, std::nullopt),
                    moveGroupStepRow("HUpSwapsWithB", sample, 'H', -1, "A:G C:G D:H B E"),
                    moveGroupStepRow("HTwoDownPastTheEnd", sample, 'H', +2, std::nullopt),
                    moveGroupStepRow("GTwoDownLeavesBInPlace", sample, 'G', +2, "D:H B A:G C:G E"),
                    moveGroupStepRow("HTwoUpSwapsWithG", sample, 'H', -2, "D:H B A:G C:G E"),
                    moveGroupStepRow("ZeroSteps", sample, 'G', 0, std::nullopt),
                    moveGroupStepRow("GroupNoEntryCarries", sample, emptyGroup, 1, std::nullopt),
                    moveGroupStepRow("EmptyList", "", 'G', 1, std::nullopt),
                    moveGroupStepRow("FromAnUnnormalizedList", "A:G B C:G", 'G', 1, "B A:G C:G")),
    test::rowName<GestureRow>);

GestureRow dropRow(std::string name, std::string list, char dragged, char group,
                   std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) { return Logic::drop(e, workspaceID(dragged), groupID(group)); },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    Drop, Gesture,
    testing::Values(dropRow("BOntoG", sample, 'B', 'G', "A:G C:G B:G D:H E"),
                    dropRow("EOntoGFollowsTheBlock", sample, 'E', 'G', "A:G C:G E:G B D:H"),
                    dropRow("AOntoItsOwnGroupGoesLast", sample, 'A', 'G', "C:G A:G B D:H E"),
                    dropRow("LastMemberOntoItsGroup", sample, 'C', 'G', std::nullopt),
                    dropRow("OnlyMemberOntoItsGroup", sample, 'D', 'H', std::nullopt),
                    dropRow("OnlyMemberOfHOntoGLeavesHEmpty", sample, 'D', 'G', "A:G C:G D:G B E"),
                    dropRow("GroupNoEntryCarries", sample, 'B', emptyGroup, std::nullopt),
                    dropRow("UnknownWorkspace", sample, stranger, 'G', std::nullopt),
                    dropRow("EmptyList", "", 'A', 'G', std::nullopt)),
    test::rowName<GestureRow>);

GestureRow toEndRow(std::string name, std::string list, char tab, std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) { return Logic::moveToEndUngrouped(e, workspaceID(tab)); },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(MoveToEndUngrouped, Gesture,
                         testing::Values(toEndRow("B", sample, 'B', "A:G C:G D:H E B"),
                                         toEndRow("ALeavesG", sample, 'A', "C:G B D:H E A"),
                                         toEndRow("DLeavesHEmpty", sample, 'D', "A:G C:G B E D"),
                                         toEndRow("EAlreadyLast", sample, 'E', std::nullopt),
                                         toEndRow("LastButGrouped", "A B:G", 'B', "A B"),
                                         toEndRow("UnknownWorkspace", sample, stranger, std::nullopt),
                                         toEndRow("EmptyList", "", 'A', std::nullopt)),
                         test::rowName<GestureRow>);

GestureRow removeRow(std::string name, std::string list, char tab, std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) { return Logic::removeFromGroup(e, workspaceID(tab)); },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(RemoveFromGroup, Gesture,
                         testing::Values(removeRow("AStandsBelowWhatRemains", sample, 'A', "C:G A B D:H E"),
                                         removeRow("CStaysBelowG", sample, 'C', "A:G C B D:H E"),
                                         removeRow("OnlyMemberGoesToTheVeryEnd", sample, 'D',
                                                   "A:G C:G B E D"),
                                         removeRow("Ungrouped", sample, 'B', std::nullopt),
                                         removeRow("UnknownWorkspace", sample, stranger, std::nullopt),
                                         removeRow("EmptyList", "", 'A', std::nullopt)),
                         test::rowName<GestureRow>);

GestureRow moveRow(std::string name, std::string list, char tab, int delta,
                   std::optional<std::string> expected) {
    return {std::move(name), std::move(list),
            [=](const Logic::Entries& e) { return Logic::move(e, workspaceID(tab), delta); },
            std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    Move, Gesture,
    testing::Values(moveRow("BUpJumpsOverTheWholeGroup", sample, 'B', -1, "B A:G C:G D:H E"),
                    moveRow("BDownSwapsWithH", sample, 'B', +1, "A:G C:G D:H B E"),
                    moveRow("EUp", sample, 'E', -1, "A:G C:G B E D:H"),
                    moveRow("ADownInsideG", sample, 'A', +1, "C:G A:G B D:H E"),
                    moveRow("EDownPastTheEnd", sample, 'E', +1, std::nullopt),
                    moveRow("AUpOutOfG", sample, 'A', -1, std::nullopt),
                    moveRow("CDownOutOfG", sample, 'C', +1, std::nullopt),
                    moveRow("OnlyMemberOfH", sample, 'D', -1, std::nullopt),
                    moveRow("BTwoDownLeavesHInPlace", sample, 'B', +2, "A:G C:G E D:H B"),
                    moveRow("ETwoUpLeavesHInPlace", sample, 'E', -2, "A:G C:G E D:H B"),
                    moveRow("ETwoDown", sample, 'E', +2, std::nullopt),
                    moveRow("MemberTwoDownLeavesTheMiddleOne", "A:G C:G E:G B", 'A', +2, "E:G C:G A:G B"),
                    moveRow("MemberTwoUpPastTheFirst", "A:G C:G E:G B", 'C', -2, std::nullopt),
                    moveRow("GatheredBeforeMoving", "A:G B C:G", 'C', -1, "C:G A:G B"),
                    moveRow("ZeroSteps", sample, 'B', 0, std::nullopt),
                    moveRow("UnknownWorkspace", sample, stranger, 1, std::nullopt),
                    moveRow("EmptyList", "", 'A', 1, std::nullopt)),
    test::rowName<GestureRow>);

struct NormalizeRow {
    std::string name;
    std::string list;
    std::string expected;
    std::string units; // the display units of the expected list, separated by " | "
};

class Normalize : public testing::TestWithParam<NormalizeRow> {};

TEST_P(Normalize, GathersEachGroupAtItsFirstMember) {
    const NormalizeRow& row = GetParam();
    const Logic::Entries result = Logic::normalized(entries(row.list));
    EXPECT_EQ(notation(result), row.expected);
    std::string units;
    for (const Logic::Unit& unit : Logic::displayUnits(result))
        units += (units.empty() ? "" : " | ") + notation(unit);
    EXPECT_EQ(units, row.units);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Normalize,
    testing::Values(NormalizeRow{"CMovesUpToA", "A:G B C:G D:H E", sample, "A:G C:G | B | D:H | E"},
                    NormalizeRow{"AlreadyNormalizedIsUnchanged", sample, sample, "A:G C:G | B | D:H | E"},
                    NormalizeRow{"RepeatedIdKeepsTheFirst", "A B:G A:G C", "A B:G C", "A | B:G | C"},
                    NormalizeRow{"RepeatInsideTheGroup", "A:G B A:G C:G", "A:G C:G B", "A:G C:G | B"},
                    NormalizeRow{"RepeatGatheredWithAnEarlierBlock", "B:G A A:G", "B:G A:G", "B:G A:G"},
                    NormalizeRow{"EmptyList", "", "", ""}),
    test::rowName<NormalizeRow>);

TEST(DisplayUnits, GatherAGroupWhereverItsMembersStand) {
    // Every caller hands a normalized list; an unnormalized one still yields each group once.
    std::string units;
    for (const Logic::Unit& unit : Logic::displayUnits(entries("A:G B C:G")))
        units += (units.empty() ? "" : " | ") + notation(unit);
    EXPECT_EQ(units, "A:G C:G | B");
}

} // namespace
} // namespace kelvra
