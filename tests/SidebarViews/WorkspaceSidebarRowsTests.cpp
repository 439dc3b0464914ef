// The rows of the workspace list, where drags land on them, and drops applied through the model.
#include "SidebarFixture.h"

#include "SidebarViews/WorkspaceSidebarLandings.h"
#include "SidebarViews/WorkspaceSidebarRows.h"
#include "Workspaces/GroupingNotation.h"
#include "Workspaces/RowName.h"

#include "AppModel/LayoutFileProbe.h"

#include <sstream>

namespace kelvra {
namespace {

using Kind = WorkspaceSidebarRow::Kind;
using Item = WorkspaceSidebarDrag::Item;
using Landing = WorkspaceSidebarDrag::Landing;
using Placement = WorkspaceGroupingLogic::Placement;

char workspaceLetter(const Uuid& id) {
    for (char letter = 'A'; letter <= 'F'; ++letter) {
        if (test::workspaceID(letter) == id)
            return letter;
    }
    return '?';
}

char groupLetter(const Uuid& id) {
    for (char letter = 'G'; letter <= 'Z'; ++letter) {
        if (test::groupID(letter) == id)
            return letter;
    }
    return '?';
}

// "#G" a header, "A" a card, "A*" a grouped card; a leading "+" marks the 4-point gap above.
std::string written(const std::vector<WorkspaceSidebarRow>& rows) {
    std::ostringstream text;
    for (const WorkspaceSidebarRow& row : rows) {
        if (text.tellp() > 0)
            text << ' ';
        if (row.topPadding() > 0)
            text << '+';
        if (row.kind == Kind::groupHeader)
            text << '#' << groupLetter(row.group.id);
        else
            text << workspaceLetter(row.tab->id()) << (row.isGrouped ? "*" : "");
    }
    return text.str();
}

struct RowsRow {
    std::string name;
    std::string workspaces;
    std::string collapsed;
    std::string missing;
    std::string rows;
};

class RowBuilding : public test::SidebarTest, public testing::WithParamInterface<RowsRow> {};

TEST_P(RowBuilding, HeadersCardsAndGaps) {
    setUp(GetParam().workspaces, GetParam().collapsed, GetParam().missing);
    const auto rows = WorkspaceSidebarRows::build(*model);
    EXPECT_EQ(written(rows), GetParam().rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string prefix = rows[i].kind == Kind::groupHeader ? "group-" : "tab-";
        EXPECT_EQ(rows[i].id.substr(0, prefix.size()), prefix);
        EXPECT_EQ(rows[i].id.size(), prefix.size() + 36);
        if (rows[i].kind == Kind::card) {
            EXPECT_EQ(model->tabs()[std::size_t(rows[i].index)], rows[i].tab) << "index counts hidden members";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sidebar, RowBuilding,
    testing::Values(RowsRow{"Empty", "", "", "", ""}, RowsRow{"UngroupedOnly", "A B C", "", "", "A B C"},
                    RowsRow{"HeaderOnceBeforeFirstMember", "A:G B:G C", "", "", "#G A* B* +C"},
                    RowsRow{"HeaderNotFirstGetsTheGap", "A B:G C:G", "", "", "A +#G B* C*"},
                    RowsRow{"CollapsedHidesCardsKeepsTheGap", "A:G B:G C", "G", "", "#G +C"},
                    RowsRow{"TwoGroupsBackToBack", "A:G B:H C", "", "", "#G A* +#H B* +C"},
                    RowsRow{"UnknownGroupIsUngrouped", "A:G B", "", "G", "A B"},
                    RowsRow{"MembersApartShareOneHeader", "A:G B C:G", "", "", "#G A* +B C*"}),
    [](const auto& row) { return test::rowName(row); });

TEST(SidebarWidth, ClampedTo200Through420) {
    EXPECT_EQ(WorkspaceSidebarRows::clampedWidth(150), 200);
    EXPECT_EQ(WorkspaceSidebarRows::clampedWidth(260), 260);
    EXPECT_EQ(WorkspaceSidebarRows::clampedWidth(500), 420);
}

// A landing written "<row> <edge or into> <action>": "A bottom beside(B,after)", "#G into into(G)",
// "none" when refused.
std::string written(const std::optional<Landing>& landing) {
    if (!landing)
        return "none";
    std::ostringstream text;
    const std::string& row = landing->rowID;
    if (row.rfind("group-", 0) == 0)
        text << '#' << groupLetter(*Uuid::parse(row.substr(6)));
    else if (row.rfind("tab-", 0) == 0)
        text << workspaceLetter(*Uuid::parse(row.substr(4)));
    else
        text << row;
    if (const auto* line = std::get_if<Landing::Line>(&landing->indicator))
        text << (line->edge == WorkspaceSidebarDrag::Edge::top ? " top" : " bottom");
    else
        text << " into";
    const auto side = [](Placement p) { return p == Placement::before ? "before" : "after"; };
    std::visit(
        [&](const auto& action) {
            using A = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<A, Landing::WorkspaceBeside>)
                text << " beside(" << workspaceLetter(action.target) << ',' << side(action.placement) << ')';
            else if constexpr (std::is_same_v<A, Landing::GroupBeside>)
                text << " groupBeside(" << workspaceLetter(action.target) << ',' << side(action.placement) << ')';
            else if constexpr (std::is_same_v<A, Landing::WorkspaceInto>)
                text << " into(" << groupLetter(action.group) << ')';
            else if constexpr (std::is_same_v<A, Landing::WorkspaceToEnd>)
                text << " toEnd";
            else
                text << " groupToEnd";
        },
        landing->action);
    return text.str();
}

struct LandingRow {
    std::string name;
    std::string workspaces;
    std::string collapsed;
    std::string dragged; // "A" a workspace, "G" a group
    std::string over;    // "A" a card, "#G" a header, "end"
    Placement placement;
    std::string landing;
    std::string after; // the order once dropped; empty when refused
};

class Landings : public test::SidebarTest, public testing::WithParamInterface<LandingRow> {
protected:
    std::optional<Landing> resolve() {
        const LandingRow& row = GetParam();
        const auto rows = WorkspaceSidebarRows::build(*model);
        const auto entries = model->groupingEntries();
        const char first = row.dragged.front();
        const Item item = first >= 'G' ? Item::group(test::groupID(first)) : Item::workspace(test::workspaceID(first));
        if (row.over == "end")
            return WorkspaceSidebarLandings::atEnd(entries, rows, item);
        if (row.over.front() == '#') {
            const WorkspaceGroup* group = model->group(test::groupID(row.over[1]));
            return WorkspaceSidebarLandings::onHeader(entries, *group,
                                                      WorkspaceSidebarRows::groupRowID(group->id), item, row.placement);
        }
        const auto target = tab(row.over.front());
        const std::optional<Uuid> group = target->groupID() && model->group(*target->groupID()) ? target->groupID()
                                                                                                 : std::nullopt;
        return WorkspaceSidebarLandings::onCard(entries, rows, target->id(), group,
                                                WorkspaceSidebarRows::cardRowID(target->id()), item, row.placement);
    }
};

TEST_P(Landings, RuleAndDrop) {
    setUp(GetParam().workspaces, GetParam().collapsed);
    const auto landing = resolve();
    EXPECT_EQ(written(landing), GetParam().landing);
    if (!landing)
        return;
    const char first = GetParam().dragged.front();
    const Item item = first >= 'G' ? Item::group(test::groupID(first)) : Item::workspace(test::workspaceID(first));
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    WorkspaceSidebarLandings::perform(*model, landing->action, item);
    EXPECT_EQ(order(), GetParam().after);
    EXPECT_TRUE(probe.savedByTheOperation()) << "every applied drop saves the layout";
}

constexpr Placement before = Placement::before;
constexpr Placement after = Placement::after;

INSTANTIATE_TEST_SUITE_P(
    Sidebar, Landings,
    testing::Values(
        // Cards: the top half puts a workspace before, the lower half after and into the card's group.
        LandingRow{"WorkspaceAboveCard", "A B C", "", "C", "A", before, "A top beside(A,before)", "C A B"},
        LandingRow{"WorkspaceBelowGroupedCardJoins", "A:G B:G C", "", "C", "A", after, "A bottom beside(A,after)",
                   "A:G C:G B:G"},
        LandingRow{"WorkspaceOnItselfRefused", "A B", "", "A", "A", before, "none", ""},
        // A group over another group's cards: the line above its header or under its last card.
        LandingRow{"GroupOverTopOfOpenGroupsCard", "A:G B:H C:H", "", "H", "A", before, "#G top groupBeside(A,before)",
                   "B:H C:H A:G"},
        LandingRow{"GroupOverBottomOfOpenGroupsCard", "A:G B:G C D:H", "", "H", "A", after,
                   "B bottom groupBeside(A,after)", "A:G B:G D:H C"},
        LandingRow{"GroupOverItsOwnCardRefused", "A:G B:G C", "", "G", "B", after, "none", ""},
        // Headers: a workspace always joins as the last member; a group lands before an open one.
        LandingRow{"WorkspaceOntoHeaderJoinsLast", "A:G B:G C", "", "C", "#G", before, "#G into into(G)",
                   "A:G B:G C:G"},
        LandingRow{"LastMemberOntoOwnHeaderRefused", "A:G B:G C", "", "B", "#G", after, "none", ""},
        LandingRow{"GroupOverOpenHeaderOnlyBefore", "A:G B:H", "", "H", "#G", after, "#G top groupBeside(A,before)",
                   "B:H A:G"},
        LandingRow{"GroupOverCollapsedHeaderAfter", "A:G B C:H", "G", "H", "#G", after,
                   "#G bottom groupBeside(A,after)", "A:G C:H B"},
        LandingRow{"GroupOverOwnHeaderRefused", "A:G B", "", "G", "#G", before, "none", ""},
        // The end zone: last and ungrouped, or a group after everything; refused when nothing changes.
        LandingRow{"WorkspaceToEndLeavesGroup", "A:G B:G C", "", "A", "end", after, "C bottom toEnd", "B:G C A"},
        LandingRow{"LastUngroupedToEndRefused", "A B", "", "B", "end", before, "none", ""},
        LandingRow{"GroupToEnd", "A:G B C", "", "G", "end", after, "C bottom groupToEnd", "B C A:G"},
        LandingRow{"GroupAlreadyLastRefused", "A B:G", "", "G", "end", after, "none", ""}),
    [](const auto& row) { return test::rowName(row); });

TEST(SidebarEndZone, NoRowsRefusesEverything) {
    EXPECT_EQ(WorkspaceSidebarLandings::atEnd({}, {}, Item::workspace(test::workspaceID('A'))), std::nullopt);
}

} // namespace
} // namespace kelvra
