#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgentAccounts/AgentAccountKind.h"
#include "AgentAccounts/AgentAccountSelection.h"
#include "Panes/PaneKind.h"

namespace kelvra {

// The columns and rows of a workspace grid.
struct GridDims final {
    int columns = 1;
    int rows = 1;
    bool operator==(const GridDims&) const = default;
};

// A resolved workspace to launch: the application model turns it into a new workspace of one
// pane tab whose grid holds one pane per spec. Made by the preset studio, the copilot, swarms and
// races.
struct PresetLaunchPlan final {
    // One pane of the plan.
    struct PaneSpec final {
        PaneKind kind = PaneKind::terminal;     // browser for a browser pane, terminal for the rest
        std::optional<std::string> command;     // typed into the new shell; none: a plain shell
        std::string title;                      // the pane's title
        bool nativeTerminal = false;            // a raw terminal rather than command blocks

        bool operator==(const PaneSpec&) const = default;
    };

    std::string name; // the workspace's title
    std::string cwd;  // the launch folder, as the user typed it
    std::vector<PaneSpec> panes;
    int gridColumns = 1;
    int gridRows = 1;
    std::optional<std::string> isolationProfile; // set: every terminal runs in one container
    std::map<AgentAccountKind, AgentAccountSelection> accountPins;
    bool crewExempt = false; // the workspace stays out of the crew

    bool operator==(const PresetLaunchPlan&) const = default;

    // The grid for a number of panes: a fixed table up to twelve, a near-square above.
    static GridDims gridDims(int paneCount);
    // The logins chosen per agent kind (keyed by the kind's raw value) as pins; keys that name no
    // kind with accounts are dropped.
    static std::map<AgentAccountKind, AgentAccountSelection>
    accountPinsFrom(const std::map<std::string, AgentAccountSelection>& selections);
};

} // namespace kelvra
