#include "Panes/NodeSnapshot.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kelvra {

namespace {

struct KindName {
    PaneKind kind;
    std::string_view name;
};

constexpr KindName kindNames[] = {
    {PaneKind::terminal, "terminal"},     {PaneKind::browser, "browser"},
    {PaneKind::gitReview, "gitReview"},   {PaneKind::pullRequest, "pullRequest"},
    {PaneKind::fileViewer, "fileViewer"}, {PaneKind::automations, "automations"},
    {PaneKind::swarm, "swarm"},           {PaneKind::race, "race"},
    {PaneKind::claudeChat, "claudeChat"},
};

// A retired pane kind: its panes are left out when a layout is restored.
constexpr std::string_view droppedKindName = "taskBoard";

const Json& arrayAt(const Json& object, const char* key) {
    const Json& value = JsonRead::required(object, key);
    if (!value.is_array())
        throw DecodeError(std::string("Expected an array for key \"") + key + "\".");
    return value;
}

// Weights are relative, so a weight that cannot be one (zero, negative, or a number too
// large to be finite) would hide its pane or poison its siblings' shares; it counts as 1.0 instead.
// The writer applies the same rule: JSON has no infinity or NaN, and a file holding one could never
// be read back.
double usableFlex(double stored) {
    return std::isfinite(stored) && stored > 0 ? stored : 1.0;
}

} // namespace

std::string_view paneKindLayoutName(PaneKind kind, bool nativeTerminal) {
    if (kind == PaneKind::terminal && nativeTerminal)
        return nativeTerminalLayoutName;
    for (const KindName& entry : kindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "terminal";
}

std::optional<PaneKind> paneKindFromLayoutName(std::string_view name) {
    if (name == droppedKindName)
        return std::nullopt;
    for (const KindName& entry : kindNames) {
        if (entry.name == name)
            return entry.kind;
    }
    return PaneKind::terminal;
}

Json PaneSnapshot::toJson() const {
    Json object = fields.is_object() ? fields : Json::object();
    object["id"] = id.toString();
    object["kind"] = kind;
    if (customTitle)
        object["customTitle"] = *customTitle;
    else
        object.erase("customTitle");
    return object;
}

PaneSnapshot PaneSnapshot::fromJson(const Json& object) {
    PaneSnapshot pane;
    pane.id = JsonRead::uuid(object, "id");
    pane.kind = JsonRead::string(object, "kind");
    pane.customTitle = JsonRead::optionalString(object, "customTitle");
    pane.fields = object;
    pane.fields.erase("id");
    pane.fields.erase("kind");
    pane.fields.erase("customTitle");
    return pane;
}

PaneSnapshot PaneSnapshot::of(const PaneLeaf& leaf) {
    return {leaf.id, std::string(paneKindLayoutName(leaf.kind)), leaf.customTitle, Json::object()};
}

NodeSnapshot::NodeSnapshot(PaneSnapshot pane) : m_value(std::move(pane)) {}

NodeSnapshot::NodeSnapshot(Branch branch) : m_value(std::move(branch)) {}

Json NodeSnapshot::toJson() const {
    if (const PaneSnapshot* pane = asPane())
        return Json{{"leaf", Json{{"_0", pane->toJson()}}}};
    const Branch& branch = *asBranch();
    Json children = Json::array();
    for (const ChildSnapshot& child : branch.children)
        children.push_back(Json{{"flex", usableFlex(child.flex)}, {"node", child.node.toJson()}});
    return Json{{"branch", Json{{"axis", branch.axis}, {"children", std::move(children)}}}};
}

NodeSnapshot NodeSnapshot::fromJson(const Json& object) {
    if (JsonRead::enumCase(object, {"leaf", "branch"}) == 0)
        return NodeSnapshot(PaneSnapshot::fromJson(JsonRead::required(object["leaf"], "_0")));
    const Json& body = object["branch"];
    Branch branch;
    branch.axis = JsonRead::string(body, "axis");
    for (const Json& child : arrayAt(body, "children")) {
        const double flex = JsonRead::number(child, "flex");
        branch.children.push_back({flex, NodeSnapshot::fromJson(JsonRead::required(child, "node"))});
    }
    return NodeSnapshot(std::move(branch));
}

NodeSnapshot NodeSnapshot::of(const PaneNode& tree,
                              const std::function<PaneSnapshot(const PaneLeaf&)>& pane) {
    if (const PaneLeaf* leaf = tree.asLeaf())
        return NodeSnapshot(pane(*leaf));
    const PaneBranch& branch = *tree.asBranch();
    Branch snapshot{std::string(splitAxisRawValue(branch.axis)), {}};
    for (const PaneBranch::Child& child : branch.children)
        snapshot.children.push_back({child.flex, NodeSnapshot::of(child.node, pane)});
    return NodeSnapshot(std::move(snapshot));
}

std::optional<PaneNode> PaneTreeRestorer::restore(const NodeSnapshot& snapshot, const LeafRestored& onLeaf) {
    std::optional<PaneNode> tree = rebuild(snapshot, onLeaf);
    if (!tree)
        return std::nullopt;
    return tree->normalizedAxes();
}

std::optional<PaneNode> PaneTreeRestorer::rebuild(const NodeSnapshot& snapshot, const LeafRestored& onLeaf) {
    if (const PaneSnapshot* pane = snapshot.asPane()) {
        const std::optional<PaneKind> kind = paneKindFromLayoutName(pane->kind);
        if (!kind)
            return std::nullopt;
        PaneLeaf leaf{pane->id, *kind, pane->customTitle};
        if (!m_seen.insert(leaf.id).second) {
            leaf.id = Uuid::random();
            m_seen.insert(leaf.id);
        }
        if (onLeaf)
            onLeaf(leaf, *pane);
        return PaneNode(std::move(leaf));
    }
    const NodeSnapshot::Branch& stored = *snapshot.asBranch();
    std::vector<PaneBranch::Child> kept;
    for (const ChildSnapshot& child : stored.children) {
        if (std::optional<PaneNode> node = rebuild(child.node, onLeaf))
            kept.push_back({usableFlex(child.flex), std::move(*node)});
    }
    if (kept.empty())
        return std::nullopt;
    if (kept.size() == 1)
        return std::move(kept.front().node);
    const SplitAxis axis =
        stored.axis == splitAxisRawValue(SplitAxis::vertical) ? SplitAxis::vertical : SplitAxis::horizontal;
    return PaneNode(PaneBranch{Uuid::random(), axis, std::move(kept)});
}

} // namespace kelvra
