#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "RowName.h"
#include "Workspaces/WorkspaceDragPayload.h"
#include "Workspaces/WorkspaceRowDropDelegate.h"

namespace kelvra {
namespace {

using Item = WorkspaceSidebarDrag::Item;
using Landing = WorkspaceSidebarDrag::Landing;
using Edge = WorkspaceSidebarDrag::Edge;
using Placement = WorkspaceGroupingLogic::Placement;

constexpr double rowHeight = 40;

// The panel's side of a drag over rows "A" and "B", which offer a line at the pointer's half, and
// row "R", which refuses every drop. Performed actions are recorded.
class RowDrops : public testing::Test {
protected:
    RowDrops() {
        QObject::connect(m_drag.get(), &WorkspaceSidebarDrag::landingChanged, [this] { ++m_landingChanges; });
        m_drag->setItem(m_item);
    }

    WorkspaceRowDropDelegate row(const std::string& rowID) {
        const Uuid target = rowID == "A" ? m_workspaceA : m_workspaceB;
        auto resolve = [rowID, target](const Item& item, Placement placement) -> std::optional<Landing> {
            if (rowID == "R")
                return std::nullopt;
            if (item.kind == Item::Kind::group)
                return Landing{rowID, Landing::line(placement), Landing::GroupBeside{target, placement}};
            return Landing{rowID, Landing::line(placement), Landing::WorkspaceBeside{target, placement}};
        };
        auto perform = [this](const Item& item, const Landing::Action& action) {
            m_performed.emplace_back(item, action);
        };
        return WorkspaceRowDropDelegate(*m_drag, rowID, rowHeight, resolve, perform);
    }

    // The landing as "<row>/<edge>", empty when there is none.
    std::string shownLanding() const {
        const auto& landing = m_drag->landing();
        if (!landing)
            return "";
        const auto* line = std::get_if<Landing::Line>(&landing->indicator);
        return landing->rowID + (line ? (line->edge == Edge::top ? "/top" : "/bottom") : "/into");
    }

    std::unique_ptr<WorkspaceSidebarDrag> m_drag = std::make_unique<WorkspaceSidebarDrag>();
    const Uuid m_dragged = Uuid::random();
    const Item m_item = Item::workspace(m_dragged);
    const Uuid m_workspaceA = Uuid::random();
    const Uuid m_workspaceB = Uuid::random();
    int m_landingChanges = 0;
    std::vector<std::pair<Item, Landing::Action>> m_performed;
};

struct PlacementRow {
    std::string name;
    double position;
    std::string landing;
};

class PointerPlacement : public RowDrops, public testing::WithParamInterface<PlacementRow> {};

TEST_P(PointerPlacement, SplitsTheRowAtItsMiddle) {
    WorkspaceRowDropDelegate a = row("A");
    EXPECT_EQ(a.updated(GetParam().position), WorkspaceRowDropDelegate::Proposal::move);
    EXPECT_EQ(shownLanding(), GetParam().landing);
}

INSTANTIATE_TEST_SUITE_P(Rows, PointerPlacement,
                         testing::Values(PlacementRow{"JustAboveTheMiddle", 19.9, "A/top"},
                                         PlacementRow{"TheMiddle", 20, "A/bottom"},
                                         PlacementRow{"Top", 0, "A/top"},
                                         PlacementRow{"Bottom", 40, "A/bottom"},
                                         PlacementRow{"NotANumber", std::nan(""), "A/bottom"}),
                         test::rowName<PlacementRow>);

// Drag events over the rows, written "A+10" (row A entered at 10), "A~30" (moved to 30), "A-" (exited).
struct CrossingRow {
    std::string name;
    std::string events;
    std::string landing;  // the landing afterwards, as shownLanding() writes it
    std::string owner;    // empty for none
    int landingChanges;   // how often observers saw the landing change
    bool withItem = true; // false: a drag that did not start in this sidebar
};

class Crossing : public RowDrops, public testing::WithParamInterface<CrossingRow> {};

TEST_P(Crossing, KeepsTheIndicatorOnTheRowThatOwnsIt) {
    const CrossingRow& script = GetParam();
    if (!script.withItem)
        m_drag->setItem(std::nullopt);
    std::map<char, WorkspaceRowDropDelegate> rows;
    for (char id : {'A', 'B', 'R'})
        rows.emplace(id, row(std::string(1, id)));
    m_landingChanges = 0;
    std::istringstream events(script.events);
    std::string event;
    while (events >> event) {
        WorkspaceRowDropDelegate& target = rows.at(event[0]);
        const double position = event.size() > 2 ? std::stod(event.substr(2)) : 0;
        if (event[1] == '+') {
            target.entered(position);
        } else if (event[1] == '~') {
            const bool shown = target.updated(position) == WorkspaceRowDropDelegate::Proposal::move;
            EXPECT_EQ(shown, m_drag->landing().has_value()) << event;
        } else {
            target.exited();
        }
    }
    EXPECT_EQ(shownLanding(), script.landing);
    EXPECT_EQ(m_drag->landingOwner().value_or(""), script.owner);
    EXPECT_EQ(m_landingChanges, script.landingChanges);
    for (const char* id : {"A", "B", "R"}) {
        EXPECT_EQ(m_drag->indicator(id).has_value(), !script.landing.empty() && script.landing[0] == id[0])
            << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Crossing,
    testing::Values(CrossingRow{"NextEntryBeforeLateExit", "A+10 A~12 B+10 A-", "B/top", "B", 2},
                    CrossingRow{"ExitBeforeNextEntry", "A+10 A- B+30", "B/bottom", "B", 3},
                    CrossingRow{"LeavingTheLastRowClears", "A+10 B+10 A- B-", "", "", 3},
                    CrossingRow{"RefusingRowClearsThePrevious", "A+10 R+10 R~30", "", "R", 2},
                    CrossingRow{"SameHalfIsNotReassigned", "A+5 A~10 A~19.9 A~0", "A/top", "A", 1},
                    CrossingRow{"OtherHalfIsReassigned", "A+5 A~30 A~39", "A/bottom", "A", 2},
                    CrossingRow{"ForeignDragGetsNoLanding", "A+10 A~30", "", "A", 0, false},
                    CrossingRow{"ExitOfARowThatNeverOwned", "A+10 B-", "A/top", "A", 1}),
    test::rowName<CrossingRow>);

// A drop on row A at 30 (the bottom half) after the pointer last showed the top half.
struct DropRow {
    std::string name;
    std::optional<Item> item; // the remembered item; the fixture's when unset below
    std::function<std::optional<std::string>(const Uuid& dragged)> payload;
    std::string rowID;
    bool taken;
};

class Dropping : public RowDrops, public testing::WithParamInterface<DropRow> {};

TEST_P(Dropping, ClearsTheStateAndActsOnlyOnItsOwnPayload) {
    const DropRow& drop = GetParam();
    const Item remembered = drop.item.value_or(m_item);
    m_drag->setItem(remembered);
    WorkspaceRowDropDelegate target = row(drop.rowID);
    target.updated(5);

    EXPECT_EQ(target.perform(30, drop.payload(m_dragged)), drop.taken);

    EXPECT_FALSE(m_drag->item());
    EXPECT_FALSE(m_drag->landing());
    EXPECT_FALSE(m_drag->landingOwner());
    EXPECT_TRUE(m_performed.empty()) << "the action ran inside the drop";
    QCoreApplication::sendPostedEvents();
    if (!drop.taken) {
        EXPECT_TRUE(m_performed.empty());
        return;
    }
    ASSERT_EQ(m_performed.size(), 1u);
    EXPECT_EQ(m_performed[0].first, remembered);
    // The landing of the drop position, not the one last shown.
    const Landing::Action expected =
        remembered.kind == Item::Kind::group
            ? Landing::Action(Landing::GroupBeside{m_workspaceA, Placement::after})
            : Landing::Action(Landing::WorkspaceBeside{m_workspaceA, Placement::after});
    EXPECT_EQ(m_performed[0].second, expected);
}

std::optional<std::string> ownPayload(const Uuid& dragged) {
    return WorkspaceDragPayload::encode(Item::workspace(dragged));
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Dropping,
    testing::Values(
        DropRow{"OwnPayloadActs", std::nullopt, ownPayload, "A", true},
        DropRow{"LowerCaseIdActs", std::nullopt,
                [](const Uuid& dragged) { return "kelvra-workspace:" + lowerCase(dragged.toString()); }, "A",
                true},
        DropRow{"GroupDragActs", Item::group(*Uuid::parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")),
                [](const Uuid&) -> std::optional<std::string> {
                    return "kelvra-workspace-group:0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
                },
                "A", true},
        DropRow{"RefusedLandingStillClears", std::nullopt, ownPayload, "R", false},
        DropRow{"NoTextItem", std::nullopt,
                [](const Uuid&) -> std::optional<std::string> { return std::nullopt; }, "A", false},
        DropRow{"PayloadForAnotherWorkspace", std::nullopt,
                [](const Uuid&) { return ownPayload(Uuid::random()); }, "A", false},
        DropRow{"MalformedId", std::nullopt,
                [](const Uuid& dragged) { return "kelvra-workspace:" + dragged.toString().substr(1); }, "A",
                false},
        DropRow{"OtherPrefix", std::nullopt,
                [](const Uuid& dragged) { return "kelvra-pane:" + dragged.toString(); }, "A", false},
        DropRow{"GroupPayloadOfTheSameId", std::nullopt,
                [](const Uuid& dragged) { return WorkspaceDragPayload::encode(Item::group(dragged)); }, "A",
                false}),
    test::rowName<DropRow>);

TEST_F(RowDrops, DropWithoutARememberedItemIsRefused) {
    WorkspaceRowDropDelegate a = row("A");
    m_drag->setItem(std::nullopt);
    EXPECT_FALSE(a.perform(30, ownPayload(m_dragged)));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_performed.empty());
}

TEST_F(RowDrops, QueuedActionDiesWithTheDragState) {
    WorkspaceRowDropDelegate a = row("A");
    ASSERT_TRUE(a.perform(30, ownPayload(m_dragged)));
    m_drag.reset(); // the panel went away before the event loop turned
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_performed.empty());
}

} // namespace
} // namespace kelvra
