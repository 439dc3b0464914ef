#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Panes/PaneKind.h"
#include "Panes/PaneRect.h"
#include "Presets/PresetPaneType.h"
#include "core/Uuid.h"

namespace kelvra {

// The copilot's tools over the window's layout: the texts the language model reads back, the
// matching of a typed workspace name, and the choice of the pane to split when a pane is added to a
// pane tab (which the crew's worker panes use as well). Pure; any thread. Every refusal begins
// "Error: " because the model gets it as a tool result.
class AssistantWorkspaceTools final {
public:
    AssistantWorkspaceTools() = delete;

    static constexpr int paneTabLimit = 12; // panes one pane tab holds
    static constexpr int launchLimit = 12;  // agents one launch starts

    // One pane as the copilot is told about it.
    struct PaneInfo {
        Uuid paneID;
        std::string title; // "Pane" when it has none
        PaneKind kind = PaneKind::terminal;
        bool isNative = false;
        std::optional<std::string> agentName;
        std::optional<std::string> callsign;
        bool busy = false; // runs an agent or a program, so it cannot take a new agent
        bool operator==(const PaneInfo&) const = default;
    };

    // One open workspace.
    struct WorkspaceInfo {
        std::string title;
        std::string directory; // empty when it has no origin folder
        bool isActive = false;
        std::vector<PaneInfo> panes; // every pane of every pane tab
        bool operator==(const WorkspaceInfo&) const = default;
    };

    // A pane an agent was just launched into.
    struct LaunchedPane {
        std::string paneTitle;
        std::optional<std::string> callsign; // the pane's name when it already has one
        bool operator==(const LaunchedPane&) const = default;
    };

    static std::string overviewReport(const std::vector<WorkspaceInfo>& workspaces);
    static std::string paneLine(const PaneInfo& pane);
    // Each kind once, in order of first appearance, as its label or "N× label".
    static std::string countedComposition(const std::vector<PresetPaneType>& panes, std::string_view separator);
    static std::string openedText(std::string_view name, const std::string& directory,
                                  const std::vector<PresetPaneType>& panes);
    // The workspace a typed name means: exact (case aside), else the only title it begins, else the
    // only title containing it.
    static std::optional<std::size_t> resolveWorkspaceIndex(std::string_view query, const std::vector<std::string>& titles);
    static std::string unknownWorkspaceText(std::string_view query, const std::vector<std::string>& titles);
    static std::string launchReport(std::string_view agentLabel, std::string_view workspace,
                                    const std::vector<LaunchedPane>& launched, int requested, int busy, int terminals);
    static std::string noIdlePanesText(std::string_view agentLabel, std::string_view workspace, int busy, int terminals);
    static std::string notLaunchableText(PresetPaneType type);
    static std::string addedReport(std::string_view workspace, const std::vector<PresetPaneType>& added);
    static std::string paneTabFullText(int current, int adding, std::string_view workspace);

    // Where to split the next added pane.
    struct SplitTarget {
        Uuid paneID;
        bool preferHorizontal = false; // side by side, the new pane on the right; else below
        bool operator==(const SplitTarget&) const = default;
    };

    // The pane of `order` with the largest frame; a tie goes to the earlier pane, so a grid fills
    // evenly. A pane at least as wide as tall is split side by side. None when no pane of `order`
    // has a frame.
    static std::optional<SplitTarget> largestLeafTarget(const std::unordered_map<Uuid, PaneRect>& frames,
                                                        const std::vector<Uuid>& order);
};

} // namespace kelvra
