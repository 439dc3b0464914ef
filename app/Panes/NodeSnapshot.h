#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Panes/PaneNode.h"
#include "core/StoreJson.h"

namespace kelvra {

// The names of pane kinds in the layout file. A terminal whose session is a native terminal is
// written "plainTerminal"; both names read back as a terminal.
std::string_view paneKindLayoutName(PaneKind kind, bool nativeTerminal = false);
// The kind a stored name restores as: "taskBoard" gives none (the pane is dropped), and any name
// not in the table a terminal pane.
std::optional<PaneKind> paneKindFromLayoutName(std::string_view name);
inline constexpr std::string_view nativeTerminalLayoutName = "plainTerminal";

// The pane record of a leaf in session_layout.json. Its three leaf fields are read and written
// here; the record's other keys (working directory, URL, file paths, pull request, account pins)
// belong to the layout file and travel untouched in `fields`.
struct PaneSnapshot {
    Uuid id;
    std::string kind; // as stored
    std::optional<std::string> customTitle;
    Json fields = Json::object();

    Json toJson() const;
    // Throws DecodeError when "id" or "kind" is missing or of the wrong type.
    static PaneSnapshot fromJson(const Json& object);
    // The record of a leaf with its three fields only.
    static PaneSnapshot of(const PaneLeaf& leaf);
};

struct ChildSnapshot;

// One pane tree as session_layout.json stores it: {"leaf": {"_0": pane}} or
// {"branch": {"axis": ..., "children": [{"flex": ..., "node": ...}, ...]}}. Branch ids are not stored.
class NodeSnapshot final {
public:
    struct Branch {
        std::string axis; // as stored; anything but "vertical" reads as horizontal
        std::vector<ChildSnapshot> children;
    };

    NodeSnapshot(PaneSnapshot pane); // NOLINT: a pane record is a node
    NodeSnapshot(Branch branch);     // NOLINT: a branch is a node

    const PaneSnapshot* asPane() const { return std::get_if<PaneSnapshot>(&m_value); }
    const Branch* asBranch() const { return std::get_if<Branch>(&m_value); }

    Json toJson() const;
    // Strict: a node must hold exactly one of "leaf" and "branch" ("Invalid number of keys found,
    // expected one."), and "_0", "id", "kind", "axis", "children", "flex" and "node" are required.
    // Any fault throws DecodeError, and the caller drops the whole file.
    static NodeSnapshot fromJson(const Json& object);

    // A tree as it is saved. `pane` builds each leaf's record (the layout file adds the per-pane
    // fields and the native-terminal kind); by default the leaf's own three fields.
    static NodeSnapshot of(const PaneNode& tree,
                           const std::function<PaneSnapshot(const PaneLeaf&)>& pane = &PaneSnapshot::of);

private:
    std::variant<PaneSnapshot, Branch> m_value;
};

struct ChildSnapshot {
    double flex = 1.0; // stored as it was
    NodeSnapshot node;
};

// Rebuilds live pane trees from stored ones, for one layout file. Use one restorer for the whole
// file: pane ids are keys of sessions, scrollback files and models, so an id met a second time (a
// hand-edited or merged file) keeps its first pane and the later one gets a fresh id.
class PaneTreeRestorer final {
public:
    // Told of each leaf that is kept, with its final id, so the caller can make its session or model.
    using LeafRestored = std::function<void(const PaneLeaf& leaf, const PaneSnapshot& record)>;

    // The tree with its axes normalised; none when nothing of it survives ("taskBoard" panes are
    // dropped, a branch left with no child is dropped, one left with one child gives way to it).
    std::optional<PaneNode> restore(const NodeSnapshot& snapshot, const LeafRestored& onLeaf = {});

private:
    std::optional<PaneNode> rebuild(const NodeSnapshot& snapshot, const LeafRestored& onLeaf);

    std::unordered_set<Uuid> m_seen;
};

} // namespace kelvra
