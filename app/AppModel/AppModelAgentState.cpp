#include "AppModel/AppModel.h"

#include <QGuiApplication>

#include "Terminal/PseudoTerminal.h"

#include <unistd.h>

#include <algorithm>

namespace kelvra {

void AppModel::bumpAgentStateSoon() {
    if (m_agentStateBump.isPending())
        return;
    m_agentStateBump.start(agentStateBumpDelay, [this] { setAgentStateGeneration(m_agentStateGeneration + 1); });
}

// Catches agents that went quiet or exited without an event. It keeps itself going only while an
// agent printed recently or reports through hook events; the next output starts it again.
void AppModel::scheduleQuietStateBump() {
    if (m_quietBumpWork.isPending())
        return;
    m_quietBumpWork.start(quietCheckInterval, [this] {
        reconcileNativeAgentSessions();
        bumpAgentStateSoon();
        const Date checkedAt = now();
        for (const auto& [pane, tracker] : m_agentTrackers) {
            if (tracker->agent() && (tracker->isEventDriven() || checkedAt - tracker->lastOutputAt() <= recentOutputWindow)) {
                scheduleQuietStateBump();
                return;
            }
        }
    });
}

// A native terminal reports no command end, so an agent that quit back to the shell shows only as
// the shell owning the terminal's foreground again. A container's shell is not ours to ask.
void AppModel::reconcileNativeAgentSessions() {
    std::vector<CLIAgentSessionTracker*> returnedToShell;
    for (const auto& [pane, tracker] : m_agentTrackers) {
        const TerminalSession* session = m_terminalSessions.find(pane);
        if (!tracker->agent() || !session || !session->isNativeTerminal() || session->isolation())
            continue;
        const int master = session->pty().masterFD();
        if (master < 0)
            continue;
        const pid_t foreground = ::tcgetpgrp(master);
        if (foreground >= 1 && foreground == session->pty().childPID())
            returnedToShell.push_back(tracker.get());
    }
    for (CLIAgentSessionTracker* tracker : returnedToShell)
        tracker->commandFinished();
}

void AppModel::markActiveTabCompletionsSeen() {
    const auto workspace = activeTab();
    if (!workspace || !isApplicationActive())
        return;
    for (const Uuid& pane : workspace->paneTree().leafIds()) {
        if (CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane))
            tracker->markCompletionSeen();
    }
}

bool AppModel::isApplicationActive() const {
    if (m_applicationActive)
        return m_applicationActive();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppModel::setApplicationActiveProvider(std::function<bool()> provider) {
    m_applicationActive = std::move(provider);
}

bool AppModel::isPaneInActivePaneTab(const Uuid& pane) const {
    const auto workspace = activeTab();
    if (!workspace)
        return false;
    const std::vector<Uuid> shown = workspace->paneTree().leafIds();
    return std::find(shown.begin(), shown.end(), pane) != shown.end();
}

int AppModel::awaitingAgentCount(const WorkspaceTab& workspace) const {
    const std::vector<Uuid> panes = workspace.allLeafIDs();
    return int(std::count_if(panes.begin(), panes.end(), [this](const Uuid& pane) {
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
        return tracker && (tracker->status().isBlocked() || tracker->hasUnseenCompletion());
    }));
}

bool AppModel::isAgentPaneOnScreen(const TerminalSession* session) const {
    if (!session)
        return false;
    const auto holder = std::find_if(m_terminalSessions.begin(), m_terminalSessions.end(),
                                     [&](const auto& entry) { return entry.second.get() == session; });
    if (holder == m_terminalSessions.end())
        return false;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(holder->first);
    return tracker && tracker->agent() && isApplicationActive() && isPaneInActivePaneTab(holder->first);
}

int AppModel::liveAgentSessionCount() const {
    int count = 0;
    for (const auto& workspace : m_tabs) {
        for (const Uuid& pane : workspace->allLeafIDs()) {
            const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
            count += tracker && tracker->agent() ? 1 : 0;
        }
    }
    return count;
}

} // namespace kelvra
