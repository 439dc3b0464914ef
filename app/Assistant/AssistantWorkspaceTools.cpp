#include "Assistant/AssistantWorkspaceTools.h"

#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "memory-kit/MemoryText.h"

#include <algorithm>

namespace kelvra {

namespace {

// " pane" or " panes" after a number.
std::string paneNoun(int count) { return count == 1 ? " pane" : " panes"; }

std::string_view kindWord(PaneKind kind) {
    switch (kind) {
    case PaneKind::terminal: return "terminal";
    case PaneKind::browser: return "browser";
    case PaneKind::gitReview: return "git review";
    case PaneKind::pullRequest: return "pull request review";
    case PaneKind::fileViewer: return "file viewer";
    case PaneKind::automations: return "automations";
    case PaneKind::swarm: return "swarm";
    case PaneKind::race: return "race";
    case PaneKind::claudeChat: return "claude chat";
    }
    return "terminal";
}

const std::string_view kAgentsStarting =
    " Agents are starting now and receive callsigns as they come up — kelvra_list_agents shows them once live.";

} // namespace

std::string AssistantWorkspaceTools::overviewReport(const std::vector<WorkspaceInfo>& workspaces) {
    if (workspaces.empty())
        return "No workspaces are open. Use kelvra_open_workspace to create one.";
    std::string text =
        std::to_string(workspaces.size()) + " open workspace" + (workspaces.size() == 1 ? "" : "s") + ":";
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        const WorkspaceInfo& workspace = workspaces[i];
        text += "\n" + std::to_string(i + 1) + ". \"" + workspace.title + "\"";
        if (workspace.isActive)
            text += " — active";
        if (!workspace.directory.empty())
            text += " — " + DataPaths::abbreviatingHome(workspace.directory);
        for (const PaneInfo& pane : workspace.panes)
            text += "\n   - " + paneLine(pane);
    }
    return text;
}

std::string AssistantWorkspaceTools::paneLine(const PaneInfo& pane) {
    std::string text = "\"" + pane.title;
    if (pane.kind != PaneKind::terminal)
        return text + "\" — " + std::string(kindWord(pane.kind)) + " pane";
    if (pane.agentName) {
        text += "\" — running " + *pane.agentName;
        if (pane.callsign)
            text += " (callsign " + *pane.callsign + ")";
        return text;
    }
    if (pane.busy)
        return text + "\" — terminal, busy (full-screen program)";
    return text + "\" — idle " + (pane.isNative ? "native " : "") + "terminal";
}

std::string AssistantWorkspaceTools::countedComposition(const std::vector<PresetPaneType>& panes,
                                                        std::string_view separator) {
    std::vector<std::pair<PresetPaneType, int>> counts;
    for (PresetPaneType type : panes) {
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& seen) { return seen.first == type; });
        if (found == counts.end())
            counts.emplace_back(type, 1);
        else
            ++found->second;
    }
    std::string text;
    for (const auto& [type, count] : counts) {
        if (!text.empty())
            text += separator;
        if (count > 1)
            text += std::to_string(count) + "× ";
        text += label(type);
    }
    return text;
}

std::string AssistantWorkspaceTools::openedText(std::string_view name, const std::string& directory,
                                                const std::vector<PresetPaneType>& panes) {
    const int count = static_cast<int>(panes.size());
    std::string text = "Opened workspace \"" + std::string(name) + "\" in " + DataPaths::abbreviatingHome(directory) +
                       " with " + std::to_string(count) + paneNoun(count) + ": " + countedComposition(panes, ", ") + ".";
    // Ollama counts as an agent here: its panes start a model once the server is up.
    const bool agents = std::any_of(panes.begin(), panes.end(), [](PresetPaneType type) {
        return type != PresetPaneType::terminal && type != PresetPaneType::browser;
    });
    if (agents)
        text += " The agents are starting now and receive callsigns as they come up — kelvra_list_agents shows them "
                "once live.";
    return text;
}

std::optional<std::size_t> AssistantWorkspaceTools::resolveWorkspaceIndex(std::string_view query,
                                                                          const std::vector<std::string>& titles) {
    const std::string key = memory::MemoryText::lowercased(TextTrim::whitespaceAndNewlines(query));
    if (key.empty())
        return std::nullopt;
    std::vector<std::string> lowered;
    lowered.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        lowered.push_back(memory::MemoryText::lowercased(titles[i]));
        if (lowered.back() == key)
            return i;
    }
    const auto onlyOne = [&](auto matches) -> std::optional<std::size_t> {
        std::optional<std::size_t> only;
        for (std::size_t i = 0; i < lowered.size(); ++i) {
            if (!matches(lowered[i]))
                continue;
            if (only)
                return std::nullopt;
            only = i;
        }
        return only;
    };
    if (const auto prefixed = onlyOne([&](const std::string& title) { return title.starts_with(key); }))
        return prefixed;
    return onlyOne([&](const std::string& title) { return title.find(key) != std::string::npos; });
}

std::string AssistantWorkspaceTools::unknownWorkspaceText(std::string_view query, const std::vector<std::string>& titles) {
    if (titles.empty())
        return "Error: no workspace is open — use kelvra_open_workspace to create one.";
    std::string text = "Error: no open workspace matching \"" + std::string(query) + "\". Open workspaces: ";
    for (std::size_t i = 0; i < titles.size(); ++i)
        text += (i > 0 ? ", \"" : "\"") + titles[i] + "\"";
    return text + ".";
}

std::string AssistantWorkspaceTools::launchReport(std::string_view agentLabel, std::string_view workspace,
                                                  const std::vector<LaunchedPane>& launched, int requested, int busy,
                                                  int terminals) {
    if (launched.empty())
        return noIdlePanesText(agentLabel, workspace, busy, terminals);
    const int count = static_cast<int>(launched.size());
    std::string text = "Launched " + std::string(agentLabel) + " in " + std::to_string(count) + paneNoun(count) +
                       " of workspace \"" + std::string(workspace) + "\": ";
    for (std::size_t i = 0; i < launched.size(); ++i) {
        if (i > 0)
            text += "; ";
        text += "\"" + launched[i].paneTitle + "\"";
        if (launched[i].callsign)
            text += " — callsign " + *launched[i].callsign;
    }
    text += ".";
    if (count < requested)
        text += " Only " + std::to_string(count) + " of the requested " + std::to_string(requested) +
                " could start — the workspace has " + std::to_string(terminals) + " terminal pane" +
                (terminals == 1 ? "" : "s") + " and " + std::to_string(busy) + (busy == 1 ? " is" : " are") +
                " busy. kelvra_open_workspace can open a fresh workspace for the rest.";
    return text + " Use kelvra_assign_task with a callsign to hand over work.";
}

std::string AssistantWorkspaceTools::noIdlePanesText(std::string_view agentLabel, std::string_view workspace, int,
                                                     int terminals) {
    if (terminals == 0)
        return "Error: workspace \"" + std::string(workspace) + "\" has no terminal panes to launch " +
               std::string(agentLabel) + " in. Use kelvra_open_workspace to open one.";
    return "Error: no idle terminal pane in workspace \"" + std::string(workspace) + "\" — all " +
           std::to_string(terminals) + " terminal pane" + (terminals == 1 ? " is" : "s are") +
           " busy running an agent or a program. Nothing was launched. Free a pane or use kelvra_open_workspace.";
}

std::string AssistantWorkspaceTools::notLaunchableText(PresetPaneType type) {
    const std::string name(label(type));
    return "Error: " + name +
           " cannot be launched into an existing pane — launchable operators: claude, codex, kimi, droid, cursor, "
           "opencode. Use kelvra_open_workspace to open " +
           name + " panes instead.";
}

std::string AssistantWorkspaceTools::addedReport(std::string_view workspace, const std::vector<PresetPaneType>& added) {
    if (added.empty())
        return "Error: no panes could be added to workspace \"" + std::string(workspace) + "\".";
    const int count = static_cast<int>(added.size());
    std::string text = "Added " + std::to_string(count) + paneNoun(count) + " to workspace \"" + std::string(workspace) +
                       "\": " + countedComposition(added, ", ") + ". The new panes split into the existing layout.";
    // Unlike an opened workspace, an added ollama pane starts no agent by itself.
    if (std::any_of(added.begin(), added.end(), [](PresetPaneType type) { return launchCommand(type).has_value(); }))
        text += kAgentsStarting;
    return text;
}

std::string AssistantWorkspaceTools::paneTabFullText(int current, int adding, std::string_view workspace) {
    return "Error: workspace \"" + std::string(workspace) + "\" already shows " + std::to_string(current) +
           paneNoun(current) + " and adding " + std::to_string(adding) + " more would exceed the " +
           std::to_string(paneTabLimit) + "-pane limit. Use kelvra_open_workspace for a new workspace instead.";
}

std::optional<AssistantWorkspaceTools::SplitTarget>
AssistantWorkspaceTools::largestLeafTarget(const std::unordered_map<Uuid, PaneRect>& frames,
                                           const std::vector<Uuid>& order) {
    const PaneRect* largest = nullptr;
    const Uuid* chosen = nullptr;
    for (const Uuid& pane : order) {
        const auto found = frames.find(pane);
        if (found == frames.end())
            continue;
        const PaneRect& frame = found->second;
        if (!largest || frame.width * frame.height > largest->width * largest->height) {
            largest = &frame;
            chosen = &pane;
        }
    }
    if (!chosen)
        return std::nullopt;
    return SplitTarget{*chosen, largest->width >= largest->height};
}

} // namespace kelvra
