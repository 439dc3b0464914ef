#include "AppModel/AppModel.h"

#include <algorithm>

#include "Isolation/IsolatedWorkspace.h"
#include "Panes/PaneRect.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

using Tools = AssistantWorkspaceTools;

const std::string kNoWorkspace = "Error: no workspace is open — use kelvra_open_workspace to create one.";

std::string trimmedText(const std::optional<std::string>& text) {
    return text ? std::string(TextTrim::whitespaceAndNewlines(*text)) : std::string();
}

std::string titleOr(std::optional<std::string> title, const char* fallback) {
    return title && !title->empty() ? std::move(*title) : std::string(fallback);
}

std::string countedPanes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " pane" : " panes");
}

// One pane of a new workspace. Ollama needs its server up before a model runs, so only the first
// Ollama pane serves and the others launch against it.
PresetLaunchPlan::PaneSpec paneSpec(PresetPaneType type, bool ollamaServes) {
    PresetLaunchPlan::PaneSpec spec;
    spec.kind = type == PresetPaneType::browser ? PaneKind::browser : PaneKind::terminal;
    spec.title = std::string(label(type));
    spec.nativeTerminal = type == PresetPaneType::terminal;
    if (type == PresetPaneType::ollama)
        spec.command = ollamaServes ? "ollama serve" : "ollama launch claude --model glm-5.2:cloud";
    else if (const auto command = launchCommand(type))
        spec.command = std::string(*command);
    return spec;
}

// The agent's own name when the command starts a known agent, else the kind's label.
std::string agentLabel(PresetPaneType type, const std::string& command) {
    if (const auto agent = CLIAgent::detect(command))
        return std::string(agent->displayName());
    return std::string(label(type));
}

} // namespace

// Besides an agent or a full-screen program, a program that holds the terminal (a REPL, ssh) or a
// running command (a shell builtin such as `read -s` keeps the shell in front) would take the
// typed command as its input.
bool AppModel::assistantPaneBusy(const Uuid& pane) const {
    TerminalSession* session = m_terminalSessions.find(pane);
    if (!session)
        return false;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    return (tracker && tracker->agent()) || programHoldsPane(*session) || session->currentBlock().has_value() ||
           isTerminalBusy(pane);
}

std::string AppModel::assistantDirectory(const WorkspaceTab& workspace) const {
    if (const TerminalSession* session = m_terminalSessions.find(workspace.focusedPaneID()))
        return session->hostWorkingDirectory();
    if (const auto& origin = workspace.originDirectory(); origin && !origin->empty())
        return *origin;
    return DataPaths::homeDirectory().string();
}

std::pair<std::shared_ptr<WorkspaceTab>, std::optional<std::string>>
AppModel::assistantWorkspaceTab(const std::optional<std::string>& query) const {
    const std::string key = trimmedText(query);
    if (key.empty()) {
        if (auto active = activeTab())
            return {std::move(active), std::nullopt};
        return {nullptr, kNoWorkspace};
    }
    std::vector<std::string> titles;
    titles.reserve(m_tabs.size());
    for (const auto& workspace : m_tabs)
        titles.push_back(displayTitle(*workspace));
    if (const auto index = Tools::resolveWorkspaceIndex(key, titles))
        return {m_tabs[*index], std::nullopt};
    return {nullptr, Tools::unknownWorkspaceText(key, titles)};
}

AssistantWorkspaceTools::PaneInfo AppModel::assistantPaneInfo(const PaneLeaf& leaf, const WorkspaceTab& workspace) const {
    Tools::PaneInfo info;
    info.paneID = leaf.id;
    info.title = titleOr(paneDisplayTitle(leaf.id, workspace), "Pane");
    info.kind = leaf.kind;
    const TerminalSession* session = leaf.kind == PaneKind::terminal ? m_terminalSessions.find(leaf.id) : nullptr;
    info.isNative = session && session->isNativeTerminal();
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id);
    if (tracker && tracker->agent()) {
        info.agentName = std::string(tracker->agent()->displayName());
        if (const auto& name = tracker->paneName())
            info.callsign = name->toStdString();
        info.busy = true;
    } else {
        info.busy = session && assistantPaneBusy(leaf.id);
    }
    return info;
}

std::string AppModel::assistantOpenWorkspace(const std::vector<PresetPaneType>& panes,
                                             const std::optional<std::string>& directory,
                                             const std::optional<std::string>& name) {
    const std::string typed = trimmedText(directory);
    std::string folder;
    if (!typed.empty()) {
        const auto expanded = IsolatedWorkspace::validatedHostFolder(typed);
        if (!expanded)
            return "Error: \"" + typed +
                   "\" is not an existing directory — nothing was opened. Give an absolute path (or ~/…), or omit "
                   "directory to use the current workspace's.";
        folder = *expanded;
    } else if (const auto active = activeTab()) {
        folder = assistantDirectory(*active);
    } else {
        folder = DataPaths::homeDirectory().string();
    }
    // A plan without panes opens nothing, so there is nothing to report as opened.
    if (panes.empty())
        return "Error: no panes were requested — nothing was opened.";

    PresetLaunchPlan plan;
    plan.name = trimmedText(name);
    if (plan.name.empty())
        plan.name = Tools::countedComposition(panes, " · ");
    plan.cwd = folder;
    bool ollamaServes = true;
    for (PresetPaneType type : panes) {
        plan.panes.push_back(paneSpec(type, ollamaServes));
        if (type == PresetPaneType::ollama)
            ollamaServes = false;
    }
    const GridDims grid = PresetLaunchPlan::gridDims(int(panes.size()));
    plan.gridColumns = grid.columns;
    plan.gridRows = grid.rows;
    plan.accountPins = PresetLaunchPlan::accountPinsFrom({});
    launchPreset(plan);

    showToast("Kesta opened workspace \"" + plan.name + "\"");
    return Tools::openedText(plan.name, folder, panes);
}

std::string AppModel::assistantLaunchAgents(PresetPaneType agent, int count,
                                            const std::optional<std::string>& workspaceQuery) {
    if (agent == PresetPaneType::ollama || agent == PresetPaneType::terminal || agent == PresetPaneType::browser)
        return Tools::notLaunchableText(agent);
    const std::string command(launchCommand(agent).value_or(""));
    const std::string name = agentLabel(agent, command);
    const auto [workspace, refusal] = assistantWorkspaceTab(workspaceQuery);
    if (!workspace)
        return refusal.value_or(kNoWorkspace);

    // The shown pane tab first, so the agents start where the user looks.
    std::vector<PaneLeaf> candidates = workspace->paneTree().leaves();
    const std::size_t shown = candidates.size();
    for (const PaneLeaf& leaf : workspace->allLeaves()) {
        const auto visible = candidates.begin() + std::ptrdiff_t(shown);
        if (std::none_of(candidates.begin(), visible, [&](const PaneLeaf& seen) { return seen.id == leaf.id; }))
            candidates.push_back(leaf);
    }

    int terminals = 0;
    int busy = 0;
    std::vector<Tools::LaunchedPane> launched;
    for (const PaneLeaf& leaf : candidates) {
        TerminalSession* session = leaf.kind == PaneKind::terminal ? m_terminalSessions.find(leaf.id) : nullptr;
        if (!session)
            continue;
        ++terminals;
        if (assistantPaneBusy(leaf.id)) {
            ++busy;
            continue;
        }
        if (int(launched.size()) >= count)
            continue;
        const std::string title = titleOr(paneDisplayTitle(leaf.id, *workspace), "pane");
        session->submit(command);
        if (launched.empty())
            focusPane(leaf.id);
        fireAssignmentBeam(leaf.id);
        std::optional<std::string> callsign;
        if (const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id); tracker && tracker->paneName())
            callsign = tracker->paneName()->toStdString();
        launched.push_back({title, std::move(callsign)});
    }
    if (!launched.empty())
        showToast("Kesta launched " + name + " in " + countedPanes(launched.size()));
    return Tools::launchReport(name, displayTitle(*workspace), launched, count, busy, terminals);
}

std::string AppModel::assistantAddPanes(const std::vector<PresetPaneType>& panes,
                                        const std::optional<std::string>& workspaceQuery) {
    if (std::find(panes.begin(), panes.end(), PresetPaneType::ollama) != panes.end())
        return "Error: Ollama panes need their serve + launch pair — open them together with kelvra_open_workspace "
               "instead.";
    const auto [workspace, refusal] = assistantWorkspaceTab(workspaceQuery);
    if (!workspace)
        return refusal.value_or(kNoWorkspace);
    const std::string title = displayTitle(*workspace);
    const int current = int(workspace->paneTree().leafIds().size());
    if (current + int(panes.size()) > Tools::paneTabLimit)
        return Tools::paneTabFullText(current, int(panes.size()), title);

    const std::string folder = assistantDirectory(*workspace);
    const PaneRect reference{0, 0, defaultGridWidth, defaultGridHeight};
    std::optional<Uuid> firstAdded;
    std::vector<PresetPaneType> added;
    for (PresetPaneType type : panes) {
        const PaneNode tree = workspace->paneTree();
        const auto target = Tools::largestLeafTarget(tree.leafFrames(reference), tree.leafIds());
        if (!target)
            break;
        const auto location = locatePane(target->paneID);
        if (!location)
            continue;

        const std::optional<std::string> command =
            launchCommand(type) ? std::optional<std::string>(*launchCommand(type)) : std::nullopt;
        const PaneLeaf leaf{Uuid::random(), type == PresetPaneType::browser ? PaneKind::browser : PaneKind::terminal,
                            std::string(label(type))};
        if (leaf.kind == PaneKind::browser) {
            registerBrowser(leaf.id, std::nullopt);
        } else {
            const TerminalSession* beside = m_terminalSessions.find(target->paneID);
            const std::optional<IsolationSpec> isolation = beside ? beside->isolation() : std::nullopt;
            TerminalPrelaunch prelaunch;
            const auto agent = command ? CLIAgent::detect(*command) : std::nullopt;
            if (agent && m_crewLaunchPlanner) {
                const bool eligible = isCrewEligible(*workspace) && !isolation;
                prelaunch = m_crewLaunchPlanner({leaf.id, *agent, workspace->id(), eligible, folder, CrewLaunchOptions{}});
            }
            registerTerminal(leaf.id, folder, command, type == PresetPaneType::terminal, isolation, {},
                             std::move(prelaunch));
        }

        WorkspaceTab& holder = *m_tabs[std::size_t(location->first)];
        std::vector<WorkspaceTab::PaneTab> paneTabs = holder.paneTabs();
        WorkspaceTab::PaneTab& paneTab = paneTabs[std::size_t(location->second)];
        paneTab.paneTree = paneTab.paneTree.splitting(
            target->paneID, target->preferHorizontal ? SplitDirection::right : SplitDirection::down, leaf);
        paneTab.focusedPaneID = leaf.id;
        paneTab.maximizedPaneID.reset();
        holder.setPaneTabs(std::move(paneTabs));
        persistSessionSoon();

        if (!firstAdded)
            firstAdded = leaf.id;
        if (command)
            fireAssignmentBeam(leaf.id);
        added.push_back(type);
    }
    if (firstAdded) {
        focusPane(*firstAdded);
        showToast("Kesta added " + countedPanes(added.size()) + " to \"" + title + "\"");
    }
    return Tools::addedReport(title, added);
}

} // namespace kelvra
