#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Panes/PaneKind.h"
#include "core/Uuid.h"

namespace kelvra {

// A close waiting for the user's confirmation, kept in AppModel::pendingPaneClose and shown by the
// close confirmation. Every request has a fresh id, so two requests for one pane differ.
struct PaneCloseRequest final {
    struct Pane {
        Uuid paneID;
        bool operator==(const Pane&) const = default;
    };
    struct PaneTab {
        Uuid paneTabID;
        Uuid tabID; // the workspace holding it
        bool operator==(const PaneTab&) const = default;
    };
    using Target = std::variant<Pane, PaneTab>;

    Uuid id = Uuid::random();
    Target target;
    std::string title;
    std::string icon;
    int paneCount = 1;
    std::vector<std::string> activeAgents; // display names, in pane order
    bool closesWorkspace = false;

    // The symbol of a pane's kind; a pane whose leaf is missing counts as a terminal.
    static std::string_view iconFor(std::optional<PaneKind> kind);

    bool operator==(const PaneCloseRequest&) const = default;
};

} // namespace kelvra
