#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Panes/PaneLeaf.h"
#include "Panes/PaneRect.h"
#include "Panes/SplitAxis.h"
#include "Panes/SplitDirection.h"
#include "core/Uuid.h"

namespace kelvra {

class PaneNode;

// An inner node of a pane tree: a split of its rectangle along one axis into weighted parts.
struct PaneBranch {
    struct Child;

    Uuid id; // fresh whenever a branch is made; never saved
    SplitAxis axis = SplitAxis::horizontal;
    std::vector<Child> children; // first to last = left to right, or top to bottom

    double flexSum() const;
    // The length left to the children along the axis once the dividers between them are taken;
    // 0 when the dividers do not fit.
    double availableLength(double length) const;
    // Each child's rectangle inside `rect`, first to last: its share of the available length
    // along the axis and the whole extent across it, a divider gap after every child but the last.
    std::vector<PaneRect> childRects(const PaneRect& rect) const;
};

// The split tree of one pane tab: a leaf (one pane) or a branch. Trees are plain values: every
// operation returns a new tree and leaves its input alone, none fails, and an operation that does
// not apply gives the input back unchanged. Callers tell "no change" by comparing layoutSignature().
// The application model keeps one tree per pane tab and replaces it with the results.
class PaneNode final {
public:
    PaneNode(PaneLeaf leaf);     // NOLINT: a leaf is a tree
    PaneNode(PaneBranch branch); // NOLINT: a branch is a tree

    bool isLeaf() const { return std::holds_alternative<PaneLeaf>(m_value); }
    bool isBranch() const { return std::holds_alternative<PaneBranch>(m_value); }
    // Null when the node is of the other case.
    const PaneLeaf* asLeaf() const { return std::get_if<PaneLeaf>(&m_value); }
    const PaneBranch* asBranch() const { return std::get_if<PaneBranch>(&m_value); }

    // The leaf's or the branch's id.
    const Uuid& id() const;

    // Queries, in tree order (depth first, each branch's children first to last).
    std::vector<Uuid> leafIds() const;
    std::vector<PaneLeaf> leaves() const;
    std::optional<PaneLeaf> leaf(const Uuid& id) const;
    // Each leaf in order, without copying any.
    void forEachLeaf(const std::function<void(const PaneLeaf&)>& visit) const;
    // The arrangement without weights or branch ids, e.g. "horizontal(<A>,vertical(<B>,<C>))".
    std::string layoutSignature() const;

    // Tree operations.
    std::optional<PaneNode> removing(const Uuid& leafId) const; // nothing when no pane is left
    PaneNode swapping(const Uuid& a, const Uuid& b) const;
    PaneNode moving(const Uuid& leafId, const Uuid& onto, SplitDirection direction) const;
    PaneNode movingToRootEdge(const Uuid& leafId, SplitDirection direction) const;
    PaneNode updatingLeaf(const Uuid& id, const std::function<void(PaneLeaf&)>& transform) const;
    PaneNode splitting(const Uuid& leafId, SplitDirection direction, const PaneLeaf& newLeaf) const;
    PaneNode normalizedAxes() const;
    PaneNode equalized() const;

    // Geometry. Each divider between two children takes 2 points; a divider drag never leaves
    // either neighbour below 5% of its branch's weight sum (the drag is refused, not clamped).
    std::unordered_map<Uuid, PaneRect> leafFrames(const PaneRect& rect) const;
    PaneNode resizing(const Uuid& branchId, int dividerIndex, double delta, double totalLength) const;
    // Also moves the dividers of same-axis siblings that line up with the dragged one; all or nothing.
    PaneNode resizingAligned(const Uuid& branchId, int dividerIndex, double delta, double totalLength) const;
    // Splits a divider running straight through two neighbouring sub-grids into one per segment.
    std::optional<PaneNode> localizingDivider(const Uuid& branchId, int dividerIndex) const;

    static constexpr double dividerGap = 2.0;
    static constexpr double resizeFloor = 0.05;
    static constexpr double alignmentTolerance = 0.001;

private:
    // A new branch holding this node and the new leaf, the leaf on the given side, both weighted 1.0.
    PaneNode pairedWith(const PaneLeaf& newLeaf, SplitDirection direction) const;
    PaneNode insertSplit(const Uuid& target, SplitDirection direction, const PaneLeaf& newLeaf) const;
    PaneNode dockingAtRoot(SplitDirection direction, const PaneLeaf& newLeaf) const;
    PaneNode mapLeaves(const std::function<PaneLeaf(const PaneLeaf&)>& transform) const;
    void accumulateLeafFrames(const PaneRect& rect, std::unordered_map<Uuid, PaneRect>& frames) const;

    static std::optional<double> boundaryFraction(const PaneBranch& branch, int divider);
    static std::optional<int> alignedDividerIndex(const PaneBranch& branch, double fraction);
    static std::optional<PaneNode> transposingFlanks(const PaneBranch& branch, int divider);
    static std::vector<PaneBranch::Child> spliced(const PaneNode& node, SplitAxis axis, double flex);
    static bool crossBoundariesAligned(const std::vector<PaneBranch::Child>& first,
                                       const std::vector<PaneBranch::Child>& second);

    std::variant<PaneLeaf, PaneBranch> m_value;
};

struct PaneBranch::Child {
    double flex = 1.0; // share of the branch = flex / sum of the branch's flex; never rescaled to a fixed sum
    PaneNode node;
};

} // namespace kelvra
