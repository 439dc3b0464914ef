#include "AppModel/AppModel.h"

#include "AppModel/Publish.h"
#include "Panes/PaneRect.h"

namespace kelvra {

namespace {

// A pane taller than wide splits downward, any other (a square one too) to the right.
SplitDirection splitDirection(const WorkspaceTab::PaneTab& paneTab, const Uuid& pane, QSizeF gridSize) {
    const bool sized = gridSize.width() > 0 && gridSize.height() > 0;
    const PaneRect area{0, 0, sized ? gridSize.width() : AppModel::defaultGridWidth,
                        sized ? gridSize.height() : AppModel::defaultGridHeight};
    PaneRect frame = area;
    if (paneTab.maximizedPaneID != pane) {
        const auto frames = paneTab.paneTree.leafFrames(area);
        if (const auto found = frames.find(pane); found != frames.end())
            frame = found->second;
    }
    return frame.height > frame.width ? SplitDirection::down : SplitDirection::right;
}

} // namespace

void AppModel::togglePaneAgentMenu(const Uuid& pane, QSizeF gridSize) {
    setPaneAgentMenuGridSize(gridSize);
    setPaneAgentMenuPaneID(m_paneAgentMenuPaneID == pane ? std::nullopt : std::optional<Uuid>(pane));
}

std::optional<Uuid> AppModel::addTerminalPane(const Uuid& beside, QSizeF gridSize) {
    return splitBeside(beside, gridSize, std::nullopt, std::nullopt, m_theme.accent, {});
}

// The new pane works where the source pane works: its folder (the host folder of a container),
// its mode unless the caller chose one, and its container.
std::optional<Uuid> AppModel::splitBeside(const Uuid& pane, QSizeF gridSize,
                                          const std::optional<std::string>& launchCommand,
                                          std::optional<bool> nativeTerminal, const Color& arrivalColor,
                                          const AccountPins& accountPins, CrewPlacement placement) {
    const auto location = locatePane(pane);
    if (!location)
        return std::nullopt;
    WorkspaceTab& workspace = *m_tabs[std::size_t(location->first)];
    std::vector<WorkspaceTab::PaneTab> paneTabs = workspace.paneTabs();
    WorkspaceTab::PaneTab& paneTab = paneTabs[std::size_t(location->second)];
    const SplitDirection direction = splitDirection(paneTab, pane, gridSize);

    const TerminalSession* source = m_terminalSessions.find(pane);
    std::optional<std::string> directory = workspace.originDirectory();
    std::optional<IsolationSpec> isolation;
    if (source) {
        directory = source->isolation() ? source->hostWorkingDirectory() : source->workingDirectory();
        isolation = source->isolation();
    }
    const bool native = nativeTerminal.value_or(source && source->isNativeTerminal());
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};

    CrewLaunchOptions crewOptions;
    crewOptions.placement = placement;
    registerTerminal(leaf.id, directory, launchCommand, native, isolation, accountPins,
                     planCrewLaunch(leaf.id, launchCommand, workspace, directory, std::move(crewOptions)));

    paneTab.paneTree = paneTab.paneTree.splitting(pane, direction, leaf);
    paneTab.focusedPaneID = leaf.id;
    paneTab.maximizedPaneID.reset();
    workspace.setPaneTabs(std::move(paneTabs));
    persistSessionSoon();
    markPaneArrival(leaf.id, arrivalColor);
    return leaf.id;
}

void AppModel::markPaneArrival(const Uuid& pane, const Color& color) {
    auto arrivals = m_paneArrivals;
    arrivals[pane] = PaneArrival{Uuid::random(), pane, color};
    publish(*this, m_paneArrivals, std::move(arrivals), &AppModel::paneArrivalsChanged);
    // A newer glow of the pane replaces this removal along with the mark.
    auto& expiry = m_arrivalExpiry[pane];
    if (!expiry)
        expiry = std::make_unique<ScheduledTask>(m_scheduler);
    expiry->start(arrivalGlowLifetime, [this, pane] {
        m_arrivalExpiry.erase(pane);
        auto remaining = m_paneArrivals;
        remaining.erase(pane);
        publish(*this, m_paneArrivals, std::move(remaining), &AppModel::paneArrivalsChanged);
    });
}

std::optional<std::string> AppModel::paneAgentAccountLabel(const Uuid& pane) const {
    const auto recorded = m_paneAgentAccounts.find(pane);
    if (recorded == m_paneAgentAccounts.end())
        return std::nullopt;
    const PaneAgentAccount& account = recorded->second;
    if (m_agentAccounts->state().accountsFor(account.kind).empty())
        return std::nullopt;
    return m_agentAccounts->label(account.selection, account.kind);
}

void AppModel::makeAccountDefault(const AgentAccount& account) {
    try {
        m_agentAccounts->setDefault(AgentAccountSelection::account(account.id), account.kind);
    } catch (const AgentAccountError&) {
        // The notice goes away as usual; the default stays what it was.
    }
}

} // namespace kelvra
