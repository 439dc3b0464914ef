#include "AppModel/AppModel.h"

#include "AppModel/Publish.h"

#include <algorithm>

namespace kelvra {

std::optional<Uuid> AppModel::focusedPaneOfActiveTab() const {
    const auto workspace = activeTab();
    if (!workspace)
        return std::nullopt;
    return workspace->focusedPaneID();
}

bool AppModel::hasOverlayAboveContent() const {
    return m_isCommandPaletteOpen || m_isNewTabMenuOpen || m_isHistorySearchOpen || m_paneAgentMenuPaneID ||
           m_pendingPaneClose || m_pendingLinkOpen;
}

void AppModel::clearFocusedTerminalBlocks() {
    const auto pane = focusedPaneOfActiveTab();
    if (TerminalSession* session = pane ? m_terminalSessions.find(*pane) : nullptr)
        session->clearBlocks();
}

void AppModel::performFindCommand() {
    const auto pane = focusedPaneOfActiveTab();
    if (!pane)
        return;
    if (m_terminalSessions.contains(*pane)) {
        setTerminalFindPaneID(*pane);
        setTerminalFindFocusToken(m_terminalFindFocusToken + 1);
    } else if (m_fileViewerModels.contains(*pane)) {
        editorPerformTextFinderAction(TextFinderAction::showFindInterface);
    } else {
        showToast("Find isn't available in this pane");
    }
}

void AppModel::editorPerformTextFinderAction(TextFinderAction action) {
    const auto pane = focusedPaneOfActiveTab();
    const FileViewerModel* viewer = pane ? m_fileViewerModels.find(*pane) : nullptr;
    if (!viewer)
        return;
    if (TextFinderTarget* target = viewer->editorHandle().finderTarget())
        target->performTextFinderAction(action);
}

void AppModel::openPromptImprover() {
    const auto workspace = activeTab();
    std::optional<Uuid> target;
    if (workspace && m_terminalSessions.contains(workspace->focusedPaneID()))
        target = workspace->focusedPaneID();
    if (!target && workspace) {
        const auto leaves = workspace->allLeafIDs();
        for (const PromptTarget& candidate : terminalPromptTargets()) {
            if (std::find(leaves.begin(), leaves.end(), candidate.paneID) != leaves.end()) {
                target = candidate.paneID;
                break;
            }
        }
    }
    if (!target) {
        showToast("Open a terminal pane in this workspace to improve a prompt");
        return;
    }
    setActiveModal(AppModal(AppModal::PromptImprover{*target, std::nullopt}));
}

void AppModel::setHistoryPopoverKind(PaneCommandLog::Kind kind) {
    publish(*this, m_historyPopoverKind, kind, &AppModel::historyPopoverKindChanged);
}

void AppModel::openCommandHistory() {
    std::optional<Uuid> pane = focusedPaneOfActiveTab();
    if (pane && !m_terminalSessions.contains(*pane))
        pane.reset();
    setHistoryPopoverPaneID(pane);
    const CLIAgentSessionTracker* tracker = pane ? m_agentTrackers.find(*pane) : nullptr;
    setHistoryPopoverKind(tracker && tracker->agent() ? PaneCommandLog::Kind::prompt : PaneCommandLog::Kind::command);
    setCommandPaletteOpen(false);
    setNewTabMenuOpen(false);
    setPaneAgentMenuPaneID(std::nullopt);
    setHistorySearchOpen(true);
}

} // namespace kelvra
