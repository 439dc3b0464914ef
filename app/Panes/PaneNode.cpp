#include "Panes/PaneNode.h"

#include <algorithm>

namespace kelvra {

double PaneBranch::flexSum() const {
    double sum = 0;
    for (const Child& child : children)
        sum += child.flex;
    return sum;
}

PaneNode::PaneNode(PaneLeaf leaf) : m_value(std::move(leaf)) {}

PaneNode::PaneNode(PaneBranch branch) : m_value(std::move(branch)) {}

const Uuid& PaneNode::id() const {
    if (const PaneLeaf* leaf = asLeaf())
        return leaf->id;
    return asBranch()->id;
}

namespace {

// Calls `visit` with each leaf in order; stops at, and returns, the first one it accepts.
template <class Visit> const PaneLeaf* walkLeaves(const PaneNode& node, Visit& visit) {
    if (const PaneLeaf* leaf = node.asLeaf())
        return visit(*leaf) ? leaf : nullptr;
    for (const PaneBranch::Child& child : node.asBranch()->children)
        if (const PaneLeaf* found = walkLeaves(child.node, visit))
            return found;
    return nullptr;
}

} // namespace

std::vector<PaneLeaf> PaneNode::leaves() const {
    std::vector<PaneLeaf> result;
    auto collect = [&](const PaneLeaf& leaf) {
        result.push_back(leaf);
        return false;
    };
    walkLeaves(*this, collect);
    return result;
}

std::vector<Uuid> PaneNode::leafIds() const {
    std::vector<Uuid> ids;
    auto collect = [&](const PaneLeaf& leaf) {
        ids.push_back(leaf.id);
        return false;
    };
    walkLeaves(*this, collect);
    return ids;
}

void PaneNode::forEachLeaf(const std::function<void(const PaneLeaf&)>& visit) const {
    auto each = [&](const PaneLeaf& leaf) {
        visit(leaf);
        return false;
    };
    walkLeaves(*this, each);
}

std::optional<PaneLeaf> PaneNode::leaf(const Uuid& id) const {
    auto matches = [&](const PaneLeaf& leaf) { return leaf.id == id; };
    if (const PaneLeaf* found = walkLeaves(*this, matches))
        return *found;
    return std::nullopt;
}

std::string PaneNode::layoutSignature() const {
    if (const PaneLeaf* leaf = asLeaf())
        return leaf->id.toString();
    const PaneBranch& branch = *asBranch();
    std::string signature(splitAxisRawValue(branch.axis));
    signature += '(';
    for (std::size_t i = 0; i < branch.children.size(); ++i) {
        if (i > 0)
            signature += ',';
        signature += branch.children[i].node.layoutSignature();
    }
    signature += ')';
    return signature;
}

std::optional<PaneNode> PaneNode::removing(const Uuid& leafId) const {
    if (const PaneLeaf* leaf = asLeaf()) {
        if (leaf->id == leafId)
            return std::nullopt;
        return *this;
    }
    const PaneBranch& branch = *asBranch();
    std::vector<PaneBranch::Child> kept;
    for (const PaneBranch::Child& child : branch.children) {
        if (std::optional<PaneNode> rest = child.node.removing(leafId))
            kept.push_back({child.flex, std::move(*rest)});
    }
    if (kept.empty())
        return std::nullopt;
    // A lone survivor takes the whole place of its branch, with the weight the branch had.
    if (kept.size() == 1)
        return std::move(kept.front().node);
    return PaneNode(PaneBranch{branch.id, branch.axis, std::move(kept)}).normalizedAxes();
}

PaneNode PaneNode::swapping(const Uuid& a, const Uuid& b) const {
    if (a == b)
        return *this;
    const std::optional<PaneLeaf> leafA = leaf(a);
    const std::optional<PaneLeaf> leafB = leaf(b);
    if (!leafA || !leafB)
        return *this;
    return mapLeaves([&](const PaneLeaf& leaf) {
        if (leaf.id == a)
            return *leafB;
        if (leaf.id == b)
            return *leafA;
        return leaf;
    });
}

PaneNode PaneNode::mapLeaves(const std::function<PaneLeaf(const PaneLeaf&)>& transform) const {
    if (const PaneLeaf* leaf = asLeaf())
        return PaneNode(transform(*leaf));
    const PaneBranch& branch = *asBranch();
    PaneBranch mapped{branch.id, branch.axis, {}};
    mapped.children.reserve(branch.children.size());
    for (const PaneBranch::Child& child : branch.children)
        mapped.children.push_back({child.flex, child.node.mapLeaves(transform)});
    return PaneNode(std::move(mapped));
}

PaneNode PaneNode::updatingLeaf(const Uuid& id, const std::function<void(PaneLeaf&)>& transform) const {
    return mapLeaves([&](const PaneLeaf& leaf) {
        PaneLeaf result = leaf;
        if (leaf.id == id)
            transform(result);
        return result;
    });
}

PaneNode PaneNode::pairedWith(const PaneLeaf& newLeaf, SplitDirection direction) const {
    PaneBranch branch{Uuid::random(), axisOf(direction), {}};
    if (insertsAfter(direction))
        branch.children = {{1.0, *this}, {1.0, PaneNode(newLeaf)}};
    else
        branch.children = {{1.0, PaneNode(newLeaf)}, {1.0, *this}};
    return PaneNode(std::move(branch));
}

PaneNode PaneNode::insertSplit(const Uuid& target, SplitDirection direction, const PaneLeaf& newLeaf) const {
    const SplitAxis axis = axisOf(direction);
    const bool after = insertsAfter(direction);
    if (const PaneLeaf* leaf = asLeaf()) {
        if (leaf->id != target)
            return *this;
        return pairedWith(newLeaf, direction);
    }
    const PaneBranch& branch = *asBranch();
    if (branch.axis == axis) {
        // Only direct children are looked at: the new pane joins this row rather than nesting.
        for (std::size_t i = 0; i < branch.children.size(); ++i) {
            const PaneLeaf* child = branch.children[i].node.asLeaf();
            if (child && child->id == target) {
                PaneBranch grown = branch;
                grown.children.insert(grown.children.begin() + std::ptrdiff_t(after ? i + 1 : i),
                                      PaneBranch::Child{1.0, PaneNode(newLeaf)});
                return PaneNode(std::move(grown)).equalized();
            }
        }
    }
    PaneBranch mapped{branch.id, branch.axis, {}};
    mapped.children.reserve(branch.children.size());
    for (const PaneBranch::Child& child : branch.children)
        mapped.children.push_back({child.flex, child.node.insertSplit(target, direction, newLeaf)});
    return PaneNode(std::move(mapped));
}

PaneNode PaneNode::splitting(const Uuid& leafId, SplitDirection direction, const PaneLeaf& newLeaf) const {
    return insertSplit(leafId, direction, newLeaf).normalizedAxes();
}

PaneNode PaneNode::dockingAtRoot(SplitDirection direction, const PaneLeaf& newLeaf) const {
    const SplitAxis axis = axisOf(direction);
    const bool after = insertsAfter(direction);
    if (const PaneBranch* branch = asBranch(); branch && branch->axis == axis) {
        PaneBranch grown = *branch;
        grown.children.insert(after ? grown.children.end() : grown.children.begin(),
                              PaneBranch::Child{1.0, PaneNode(newLeaf)});
        return PaneNode(std::move(grown)).equalized();
    }
    return pairedWith(newLeaf, direction);
}

PaneNode PaneNode::moving(const Uuid& leafId, const Uuid& onto, SplitDirection direction) const {
    if (leafId == onto)
        return *this;
    const std::optional<PaneLeaf> moved = leaf(leafId);
    if (!moved || !leaf(onto))
        return *this;
    const std::optional<PaneNode> without = removing(leafId);
    if (!without)
        return *this;
    return without->insertSplit(onto, direction, *moved).normalizedAxes();
}

PaneNode PaneNode::movingToRootEdge(const Uuid& leafId, SplitDirection direction) const {
    const std::optional<PaneLeaf> moved = leaf(leafId);
    if (!moved)
        return *this;
    const std::optional<PaneNode> without = removing(leafId);
    if (!without)
        return *this;
    return without->dockingAtRoot(direction, *moved);
}

PaneNode PaneNode::equalized() const {
    const PaneBranch* branch = asBranch();
    if (!branch)
        return *this;
    PaneBranch result = *branch;
    for (PaneBranch::Child& child : result.children)
        child.flex = 1.0;
    return PaneNode(std::move(result));
}

PaneNode PaneNode::normalizedAxes() const {
    const PaneBranch* branch = asBranch();
    if (!branch)
        return *this;
    PaneBranch result{branch->id, branch->axis, {}};
    bool flattened = false;
    for (const PaneBranch::Child& child : branch->children) {
        PaneNode normalized = child.node.normalizedAxes();
        const PaneBranch* inner = normalized.asBranch();
        if (inner && inner->axis == branch->axis) {
            result.children.insert(result.children.end(), inner->children.begin(), inner->children.end());
            flattened = true;
        } else {
            result.children.push_back({child.flex, std::move(normalized)});
        }
    }
    PaneNode node(std::move(result));
    return flattened ? node.equalized() : node;
}

} // namespace kelvra
