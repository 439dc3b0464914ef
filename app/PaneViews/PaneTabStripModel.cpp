#include "PaneViews/PaneTabStripModel.h"

#include "AppModel/AppModel.h"

namespace kelvra {

PaneTabStripModel::PaneTabStripModel(AppModel& app, std::shared_ptr<WorkspaceTab> tab)
    : m_app(app), m_tab(std::move(tab)) {}

Color PaneTabStripModel::auraColor(const Theme& theme, std::optional<int> index) {
    if (!index || *index < 0)
        return theme.accent;
    if (*index < 8)
        return theme.ansiNormal[std::size_t(*index)];
    if (*index < 16)
        return theme.ansiBright[std::size_t(*index - 8)];
    return Theme::xterm256Color(*index);
}

Color PaneTabStripModel::auraColor() const {
    return auraColor(m_app.theme(), m_app.auraColorIndex(*m_tab));
}

std::string PaneTabStripModel::title(const WorkspaceTab::PaneTab& paneTab) const {
    return m_app.paneTabTitle(paneTab, *m_tab);
}

QString PaneTabStripModel::kindIcon(PaneKind kind) {
    switch (kind) {
    case PaneKind::terminal:
        return QStringLiteral("terminal");
    case PaneKind::browser:
        return QStringLiteral("globe");
    case PaneKind::gitReview:
        return QStringLiteral("arrow.triangle.branch");
    case PaneKind::pullRequest:
        return QStringLiteral("arrow.triangle.pull");
    case PaneKind::fileViewer:
        return QStringLiteral("doc.text");
    case PaneKind::automations:
        return QStringLiteral("calendar.badge.clock");
    case PaneKind::swarm:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case PaneKind::race:
        return QStringLiteral("flag.checkered");
    case PaneKind::claudeChat:
        return QStringLiteral("bubble.left.and.text.bubble.right");
    }
    return QStringLiteral("terminal");
}

QString PaneTabStripModel::kindIcon(const WorkspaceTab::PaneTab& paneTab) const {
    // The focused pane lives in the tab's own tree; looking there first spares a walk over every
    // pane of the workspace for each tab.
    auto leaf = paneTab.paneTree.leaf(paneTab.focusedPaneID);
    if (!leaf)
        leaf = m_tab->leaf(paneTab.focusedPaneID);
    return kindIcon(leaf ? leaf->kind : PaneKind::terminal);
}

bool PaneTabStripModel::needsAttention(const WorkspaceTab::PaneTab& paneTab) const {
    for (const Uuid& pane : paneTab.paneTree.leafIds()) {
        const CLIAgentSessionTracker* tracker = m_app.agentTrackers().find(pane);
        if (tracker && (tracker->status().isBlocked() || tracker->hasUnseenCompletion()))
            return true;
    }
    return false;
}

QString PaneTabStripModel::closeToolTip() const {
    if (const auto hint = m_app.shortcutHint(ShortcutAction::closeTab))
        return QStringLiteral("Close tab (%1)").arg(*hint);
    return QStringLiteral("Close tab");
}

bool PaneTabStripModel::canCloseOthers() const {
    return m_tab->paneTabs().size() >= 2;
}

void PaneTabStripModel::select(const Uuid& paneTab) {
    const auto& paneTabs = m_tab->paneTabs();
    for (std::size_t i = 0; i < paneTabs.size(); ++i) {
        if (paneTabs[i].id == paneTab) {
            m_app.activatePaneTab(int(i), m_tab.get());
            return;
        }
    }
}

void PaneTabStripModel::close(const Uuid& paneTab) {
    m_app.requestClosePaneTab(paneTab, *m_tab);
}

void PaneTabStripModel::closeOthers(const Uuid& paneTab) {
    m_app.closeOtherPaneTabs(paneTab, *m_tab);
}

void PaneTabStripModel::rename(const Uuid& paneTab, const QString& draft) {
    m_app.renamePaneTab(paneTab, *m_tab, draft.toStdString());
}

void PaneTabStripModel::toggleNewTabMenu() {
    m_app.setNewTabMenuOpen(!m_app.isNewTabMenuOpen());
}

Uuid PaneTabStripModel::openTerminalTab() {
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};

    const TerminalSession* source = m_app.terminalSessions().find(m_tab->focusedPaneID());
    if (!source) {
        for (const Uuid& pane : m_tab->allLeafIDs()) {
            if ((source = m_app.terminalSessions().find(pane)))
                break;
        }
    }
    std::optional<std::string> directory = m_tab->originDirectory();
    bool nativeTerminal = false;
    std::optional<IsolationSpec> isolation;
    if (source) {
        // An isolated shell reports the path inside its container; the new one needs the host's.
        directory = source->isolation() ? source->hostWorkingDirectory() : source->workingDirectory();
        if (directory->empty())
            directory.reset();
        nativeTerminal = source->isNativeTerminal();
        isolation = source->isolation();
    }
    m_app.registerTerminal(leaf.id, directory, std::nullopt, nativeTerminal, isolation, {});

    auto paneTabs = m_tab->paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    const int count = int(paneTabs.size());
    m_tab->setPaneTabs(std::move(paneTabs));
    m_app.leaveAppPage();
    m_tab->setActivePaneTabIndex(count - 1);
    m_app.persistSessionSoon();
    return leaf.id;
}

bool PaneTabStripModel::drop(const PaneTabReorder& reorder) {
    const auto& paneTabs = m_tab->paneTabs();
    const int destination = reorder.destination();
    if (destination >= int(paneTabs.size()) || destination == reorder.source)
        return false;
    m_app.movePaneTab(reorder.id, paneTabs[std::size_t(destination)].id, *m_tab);
    return true;
}

} // namespace kelvra
