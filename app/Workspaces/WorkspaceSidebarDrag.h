#pragma once

#include <QObject>

class QMimeData;

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Workspaces/WorkspaceGroupingLogic.h"
#include "core/Uuid.h"

namespace kelvra {

// The one drag state of the workspace sidebar: what is being dragged and where it would land.
// The cards panel owns one for its lifetime, sets the item when a card or header drag starts and
// asks it which indicator each row draws; the rows' drop delegates keep the landing current and
// clear everything on a drop. Main thread only.
class WorkspaceSidebarDrag final : public QObject {
    Q_OBJECT

public:
    // A dragged workspace or group, by id.
    struct Item final {
        enum class Kind { workspace, group };

        Kind kind = Kind::workspace;
        Uuid id;

        static Item workspace(const Uuid& workspaceID) { return {Kind::workspace, workspaceID}; }
        static Item group(const Uuid& groupID) { return {Kind::group, groupID}; }

        bool operator==(const Item&) const = default;
    };

    enum class Edge { top, bottom };

    struct Landing final {
        using Placement = WorkspaceGroupingLogic::Placement;

        // A line along one edge of the row.
        struct Line final {
            Edge edge = Edge::top;
            bool operator==(const Line&) const = default;
        };
        // The row, a group header, receives the item.
        struct Into final {
            bool operator==(const Into&) const = default;
        };
        using Indicator = std::variant<Line, Into>;

        // The dragged workspace goes beside the target and takes the target's group (or none).
        struct WorkspaceBeside final {
            Uuid target;
            Placement placement = Placement::before;
            bool operator==(const WorkspaceBeside&) const = default;
        };
        // The dragged workspace joins the group as its last member.
        struct WorkspaceInto final {
            Uuid group;
            bool operator==(const WorkspaceInto&) const = default;
        };
        // The dragged group's block goes beside the unit holding the target workspace.
        struct GroupBeside final {
            Uuid target;
            Placement placement = Placement::before;
            bool operator==(const GroupBeside&) const = default;
        };
        // The dragged workspace leaves any group and goes to the end.
        struct WorkspaceToEnd final {
            bool operator==(const WorkspaceToEnd&) const = default;
        };
        // The dragged group's block goes after everything else.
        struct GroupToEnd final {
            bool operator==(const GroupToEnd&) const = default;
        };
        using Action = std::variant<WorkspaceBeside, WorkspaceInto, GroupBeside, WorkspaceToEnd, GroupToEnd>;

        std::string rowID; // the row that draws the indicator
        Indicator indicator;
        Action action;

        // The line that shows a placement: before on the top edge, after on the bottom one.
        static Indicator line(Placement placement) {
            return Line{placement == Placement::before ? Edge::top : Edge::bottom};
        }

        bool operator==(const Landing&) const = default;
    };

    explicit WorkspaceSidebarDrag(QObject* parent = nullptr);

    // Starts a drag from a card or a header: remembers the item and returns the content the drag
    // offers, its text payload alone (a QDrag takes it over).
    std::unique_ptr<QMimeData> start(const Item& dragged);

    const std::optional<Item>& item() const { return m_item; }
    void setItem(std::optional<Item> dragged);

    const std::optional<Landing>& landing() const { return m_landing; }
    void setLanding(std::optional<Landing> next);

    // The row whose drop target computed the landing last; changing it redraws nothing.
    const std::optional<std::string>& landingOwner() const { return m_landingOwner; }
    void setLandingOwner(std::optional<std::string> owner) { m_landingOwner = std::move(owner); }

    // The landing's indicator when the landing is drawn on this row.
    std::optional<Landing::Indicator> indicator(std::string_view rowID) const;

signals:
    // The dragged item was set or cleared.
    void itemChanged();
    // The landing, and so some row's indicator, changed.
    void landingChanged();

private:
    std::optional<Item> m_item;
    std::optional<Landing> m_landing;
    std::optional<std::string> m_landingOwner;
};

} // namespace kelvra
