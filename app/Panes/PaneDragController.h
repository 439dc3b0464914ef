#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Panes/PaneDragGhost.h"
#include "Panes/PaneDropZone.h"
#include "Panes/PaneNode.h"

namespace kelvra {

// The state of one pane drag inside a pane tab's area and the hit testing that turns the pointer
// into a drop target. The pane tree view owns one per shown pane tab and hands it to the cards,
// whose header drag gesture drives begin/update/end; the branch dividers share isResizingDivider.
// It only proposes a target: the application model makes the move when the gesture ends.
//
// Everything is in grid coordinates: the tree area, origin at its top-left corner, size gridSize().
// begin() snapshots the tree, the card frames and the edge docks; the drag never consults the live
// tree again, so a drop always lands where the highlight promised.
class PaneDragController final : public QObject {
    Q_OBJECT

public:
    struct DragState {
        Uuid paneId;
        std::string title;
        PaneKind kind = PaneKind::terminal;

        bool operator==(const DragState&) const = default;
    };

    // Drop onto another pane in one of its zones, or dock along an edge of the whole area.
    class DropTarget final {
    public:
        static DropTarget pane(const Uuid& id, PaneDropZone zone) { return DropTarget(PaneTarget{id, zone}); }
        static DropTarget workspaceEdge(SplitDirection direction) { return DropTarget(direction); }

        // The target pane and zone, or none for a workspace edge.
        std::optional<std::pair<Uuid, PaneDropZone>> paneTarget() const;
        // The edge of the area, or none for a pane target.
        std::optional<SplitDirection> edge() const;

        bool operator==(const DropTarget&) const = default;

    private:
        struct PaneTarget {
            Uuid id;
            PaneDropZone zone;
            bool operator==(const PaneTarget&) const = default;
        };
        explicit DropTarget(std::variant<PaneTarget, SplitDirection> value) : m_value(std::move(value)) {}

        std::variant<PaneTarget, SplitDirection> m_value;
    };

    struct DropResult {
        Uuid paneId;
        DropTarget target;
    };

    explicit PaneDragController(QObject* parent = nullptr);
    ~PaneDragController() override;

    const std::optional<DragState>& drag() const { return m_drag; }
    const std::optional<DropTarget>& target() const { return m_target; }
    PaneDragGhost* ghost() const { return m_ghost; }

    // The size of the whole tree area; the tree view writes it whenever it is laid out.
    PaneSize gridSize() const { return m_gridSize; }
    void setGridSize(PaneSize size) { m_gridSize = size; }

    // Set by the branch dividers while one of them is dragged; the controller never reads it.
    bool isResizingDivider() const { return m_isResizingDivider; }
    void setResizingDivider(bool resizing) { m_isResizingDivider = resizing; }

    // The card frame of a pane as it was when the drag began (none outside a drag).
    std::optional<PaneRect> frame(const Uuid& paneId) const;
    // The frame the dragged pane would get when docked at each offered edge.
    const std::map<SplitDirection, PaneRect>& edgeDocks() const { return m_edgeDocks; }
    const std::optional<PaneNode>& tree() const { return m_tree; }

    // headerPoint is the pointer in the dragged pane's card coordinates.
    void begin(const PaneLeaf& leaf, const std::string& title, const PaneNode& tree, PanePoint headerPoint);
    void update(PanePoint headerPoint);
    // The dropped pane and its target; none without a drag or a target. Always ends the drag.
    std::optional<DropResult> end();
    // Ends any drag without a result.
    void reset();

    // What the overlay highlights for a target, in grid coordinates.
    std::optional<PaneRect> highlightRect(const DropTarget& target) const;

    // The inset of a card inside its leaf frame, the bias given to the zone already shown, and the
    // reach of the edge-dock band and of the nearest-pane rule.
    static constexpr double cardInset = 6;
    static constexpr double zoneBias = 6;
    static constexpr double edgeBandInside = 16;
    static constexpr double edgeBandInsideHeld = 22;
    static constexpr double edgeBandOutside = 24;
    static constexpr double nearestPaneReach = 24;

    // The cards of a tree laid out in an area: each leaf's frame inset by cardInset, in tree order.
    static std::vector<std::pair<Uuid, PaneRect>> cardFrames(const PaneNode& tree, PaneSize gridSize);

signals:
    // A drag began or ended.
    void dragChanged();
    // The proposed drop target changed (published only on a real change).
    void targetChanged();

private:
    std::optional<PanePoint> gridPoint(PanePoint point, const Uuid& paneId) const;
    std::optional<SplitDirection> edgeDockTarget(PanePoint p) const;
    std::optional<std::pair<Uuid, PaneRect>> hitTest(PanePoint p, const Uuid& excluding) const;
    static double distance(PanePoint p, const PaneRect& r);
    void setTarget(std::optional<DropTarget> target);

    std::optional<DragState> m_drag;
    std::optional<DropTarget> m_target;
    PaneDragGhost* m_ghost;
    PaneSize m_gridSize;
    std::vector<std::pair<Uuid, PaneRect>> m_frames; // tree order: ties between panes go to the earlier
    std::optional<PaneNode> m_tree;
    std::map<SplitDirection, PaneRect> m_edgeDocks;
    bool m_isResizingDivider = false;
};

} // namespace kelvra
