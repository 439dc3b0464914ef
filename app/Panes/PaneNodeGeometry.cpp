// The geometry half of PaneNode: frames of the leaves and the divider operations.
#include "Panes/PaneNode.h"

#include <cmath>

namespace kelvra {

namespace {

// A drag that the user lands on the floor ends a rounding error short of it in binary arithmetic
// (1.0 − 0.9 is 0.0999…); a relative slack of 1e-9 keeps such a drag from being refused.
bool keepsFloor(double weight, double sum) {
    return weight >= PaneNode::resizeFloor * sum - 1e-9 * std::abs(sum);
}

double prefixSum(const std::vector<PaneBranch::Child>& children, std::size_t throughIndex) {
    double sum = 0;
    for (std::size_t i = 0; i <= throughIndex && i < children.size(); ++i)
        sum += children[i].flex;
    return sum;
}

double sumOf(const std::vector<PaneBranch::Child>& children) {
    return prefixSum(children, children.size());
}

} // namespace

std::unordered_map<Uuid, PaneRect> PaneNode::leafFrames(const PaneRect& rect) const {
    std::unordered_map<Uuid, PaneRect> frames;
    accumulateLeafFrames(rect, frames);
    return frames;
}

double PaneBranch::availableLength(double length) const {
    const double dividers = children.empty() ? 0.0 : double(children.size() - 1);
    return std::max(0.0, length - PaneNode::dividerGap * dividers);
}

std::vector<PaneRect> PaneBranch::childRects(const PaneRect& rect) const {
    const bool horizontal = axis == SplitAxis::horizontal;
    const double space = availableLength(horizontal ? rect.width : rect.height);
    const double sum = flexSum();
    double position = horizontal ? rect.x : rect.y;
    std::vector<PaneRect> rects;
    rects.reserve(children.size());
    for (const Child& child : children) {
        const double extent = sum > 0 ? space * child.flex / sum : 0.0;
        rects.push_back(horizontal ? PaneRect{position, rect.y, extent, rect.height}
                                   : PaneRect{rect.x, position, rect.width, extent});
        position += extent + PaneNode::dividerGap;
    }
    return rects;
}

void PaneNode::accumulateLeafFrames(const PaneRect& rect, std::unordered_map<Uuid, PaneRect>& frames) const {
    if (const PaneLeaf* leaf = asLeaf()) {
        frames[leaf->id] = rect;
        return;
    }
    const PaneBranch& branch = *asBranch();
    const std::vector<PaneRect> rects = branch.childRects(rect);
    for (std::size_t i = 0; i < rects.size(); ++i)
        branch.children[i].node.accumulateLeafFrames(rects[i], frames);
}

PaneNode PaneNode::resizing(const Uuid& branchId, int dividerIndex, double delta, double totalLength) const {
    const PaneBranch* branch = asBranch();
    if (!branch)
        return *this;
    const int count = int(branch->children.size());
    if (branch->id == branchId && dividerIndex >= 0 && dividerIndex + 1 < count && totalLength > 0) {
        const double sum = branch->flexSum();
        const double moved = delta / totalLength * sum;
        const double before = branch->children[std::size_t(dividerIndex)].flex + moved;
        const double after = branch->children[std::size_t(dividerIndex) + 1].flex - moved;
        if (!keepsFloor(before, sum) || !keepsFloor(after, sum))
            return *this;
        PaneBranch resized = *branch;
        resized.children[std::size_t(dividerIndex)].flex = before;
        resized.children[std::size_t(dividerIndex) + 1].flex = after;
        return PaneNode(std::move(resized));
    }
    PaneBranch mapped{branch->id, branch->axis, {}};
    for (const PaneBranch::Child& child : branch->children)
        mapped.children.push_back(
            {child.flex, child.node.resizing(branchId, dividerIndex, delta, totalLength)});
    return PaneNode(std::move(mapped));
}

std::optional<double> PaneNode::boundaryFraction(const PaneBranch& branch, int divider) {
    const double sum = branch.flexSum();
    if (divider < 0 || divider + 1 >= int(branch.children.size()) || !(sum > 0))
        return std::nullopt;
    return prefixSum(branch.children, std::size_t(divider)) / sum;
}

std::optional<int> PaneNode::alignedDividerIndex(const PaneBranch& branch, double fraction) {
    const double sum = branch.flexSum();
    if (!(sum > 0))
        return std::nullopt;
    double running = 0;
    for (int k = 0; k + 1 < int(branch.children.size()); ++k) {
        running += branch.children[std::size_t(k)].flex;
        if (std::abs(running / sum - fraction) <= alignmentTolerance)
            return k;
    }
    return std::nullopt;
}

PaneNode PaneNode::resizingAligned(const Uuid& branchId, int dividerIndex, double delta,
                                   double totalLength) const {
    const PaneBranch* node = asBranch();
    if (!node)
        return *this;
    if (node->id == branchId)
        return resizing(branchId, dividerIndex, delta, totalLength);

    std::size_t found = node->children.size();
    for (std::size_t i = 0; i < node->children.size(); ++i) {
        if (node->children[i].node.id() == branchId) {
            found = i;
            break;
        }
    }
    if (found == node->children.size()) {
        PaneBranch mapped{node->id, node->axis, {}};
        for (const PaneBranch::Child& child : node->children)
            mapped.children.push_back(
                {child.flex, child.node.resizingAligned(branchId, dividerIndex, delta, totalLength)});
        return PaneNode(std::move(mapped));
    }
    const PaneBranch* dragged = node->children[found].node.asBranch();
    if (!dragged)
        return *this;
    const std::optional<double> fraction = boundaryFraction(*dragged, dividerIndex);
    if (!fraction || !(totalLength > 0))
        return *this;

    struct Edit {
        std::size_t childIndex;
        std::size_t dividerIndex;
        double flexDelta;
    };
    std::vector<Edit> edits;
    const double ratio = delta / totalLength;
    for (std::size_t j = 0; j < node->children.size(); ++j) {
        const PaneBranch* sibling = node->children[j].node.asBranch();
        if (!sibling || sibling->axis != dragged->axis)
            continue;
        const std::optional<int> divider =
            j == found ? std::optional<int>(dividerIndex) : alignedDividerIndex(*sibling, *fraction);
        if (!divider)
            continue;
        const std::size_t k = std::size_t(*divider);
        const double sum = sibling->flexSum();
        const double moved = ratio * sum;
        // One neighbour that cannot follow refuses the whole drag, so aligned dividers stay aligned.
        if (!keepsFloor(sibling->children[k].flex + moved, sum) ||
            !keepsFloor(sibling->children[k + 1].flex - moved, sum))
            return *this;
        edits.push_back({j, k, moved});
    }
    PaneBranch result = *node;
    for (const Edit& edit : edits) {
        PaneBranch sibling = *result.children[edit.childIndex].node.asBranch();
        sibling.children[edit.dividerIndex].flex += edit.flexDelta;
        sibling.children[edit.dividerIndex + 1].flex -= edit.flexDelta;
        result.children[edit.childIndex].node = PaneNode(std::move(sibling));
    }
    return PaneNode(std::move(result));
}

std::vector<PaneBranch::Child> PaneNode::spliced(const PaneNode& node, SplitAxis axis, double flex) {
    if (const PaneBranch* branch = node.asBranch();
        branch && branch->axis == axis && !branch->children.empty()) {
        const double sum = branch->flexSum();
        if (sum > 0) {
            std::vector<PaneBranch::Child> children;
            for (const PaneBranch::Child& child : branch->children)
                children.push_back({child.flex * flex / sum, child.node});
            return children;
        }
    }
    return {{flex, node}};
}

bool PaneNode::crossBoundariesAligned(const std::vector<PaneBranch::Child>& first,
                                      const std::vector<PaneBranch::Child>& second) {
    if (second.empty())
        return false;
    const double firstSum = sumOf(first);
    const double secondSum = sumOf(second);
    if (!(firstSum > 0) || !(secondSum > 0))
        return false;
    double firstRunning = 0;
    double secondRunning = 0;
    for (std::size_t k = 0; k + 1 < first.size() && k + 1 < second.size(); ++k) {
        firstRunning += first[k].flex;
        secondRunning += second[k].flex;
        if (std::abs(firstRunning / firstSum - secondRunning / secondSum) > alignmentTolerance)
            return false;
    }
    return true;
}

std::optional<PaneNode> PaneNode::transposingFlanks(const PaneBranch& branch, int divider) {
    if (divider < 0 || divider + 1 >= int(branch.children.size()))
        return std::nullopt;
    const std::size_t c = std::size_t(divider);
    const PaneBranch* left = branch.children[c].node.asBranch();
    const PaneBranch* right = branch.children[c + 1].node.asBranch();
    if (!left || !right || left->axis == branch.axis || right->axis == branch.axis)
        return std::nullopt;
    if (left->children.size() != right->children.size() || left->children.size() < 2)
        return std::nullopt;
    if (!crossBoundariesAligned(left->children, right->children))
        return std::nullopt;

    const double g = branch.children[c].flex;
    const double h = branch.children[c + 1].flex;
    PaneBranch crossing{Uuid::random(), left->axis, {}};
    for (std::size_t i = 0; i < left->children.size(); ++i) {
        const PaneBranch::Child& l = left->children[i];
        const PaneBranch::Child& r = right->children[i];
        PaneBranch row{Uuid::random(), branch.axis, spliced(l.node, branch.axis, g)};
        for (PaneBranch::Child& part : spliced(r.node, branch.axis, h))
            row.children.push_back(std::move(part));
        crossing.children.push_back({l.flex, PaneNode(std::move(row))});
    }
    if (branch.children.size() == 2)
        return PaneNode(std::move(crossing));
    PaneBranch result = branch;
    result.children[c] = {g + h, PaneNode(std::move(crossing))};
    result.children.erase(result.children.begin() + std::ptrdiff_t(c + 1));
    return PaneNode(std::move(result));
}

std::optional<PaneNode> PaneNode::localizingDivider(const Uuid& branchId, int dividerIndex) const {
    const PaneBranch* branch = asBranch();
    if (!branch)
        return std::nullopt;
    if (branch->id == branchId)
        return transposingFlanks(*branch, dividerIndex);
    for (std::size_t i = 0; i < branch->children.size(); ++i) {
        std::optional<PaneNode> localized =
            branch->children[i].node.localizingDivider(branchId, dividerIndex);
        if (!localized)
            continue;
        PaneBranch result{branch->id, branch->axis, {}};
        result.children.assign(branch->children.begin(), branch->children.begin() + std::ptrdiff_t(i));
        for (PaneBranch::Child& part : spliced(*localized, branch->axis, branch->children[i].flex))
            result.children.push_back(std::move(part));
        result.children.insert(result.children.end(), branch->children.begin() + std::ptrdiff_t(i + 1),
                               branch->children.end());
        return PaneNode(std::move(result));
    }
    return std::nullopt;
}

} // namespace kelvra
