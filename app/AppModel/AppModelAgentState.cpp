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

// Only Claude Code can carry a conversation over (a fork of its session); Codex starts afresh. The
// session id comes from the agent's hook events, so it is typed only when it is a UUID.
void AppModel::continueAgent(const Uuid& pane, const AgentAccountSelection& selection, QSizeF gridSize) {
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    if (!tracker || !tracker->agent())
        return;
    const CLIAgent agent = *tracker->agent();
    AgentAccountKind kind;
    if (agent == CLIAgent::claude)
        kind = AgentAccountKind::claude;
    else if (agent == CLIAgent::codex)
        kind = AgentAccountKind::codex;
    else
        return;
    std::string command = agent.unattendedLaunchCommand();
    const std::optional<QString>& sessionID = tracker->agentSessionID();
    const bool resumed = kind == AgentAccountKind::claude && sessionID && Uuid::parse(sessionID->toStdString());
    if (resumed)
        command += " --resume " + sessionID->toStdString() + " --fork-session";

    if (!splitBeside(pane, gridSize, command, false, agent.brandColor(), {{kind, selection}}, CrewPlacement::sameCheckout))
        return;
    const std::string label = m_agentAccounts->label(selection, kind);
    const std::string name(agent.displayName());
    ToastOptions options;
    if (resumed) {
        options.detail = "The original pane keeps running — close it when you're done.";
        showToast("Continuing on " + label + " in a new pane", std::move(options));
    } else {
        options.detail = name + " can't carry this conversation over, so this is a fresh session.";
        showToast("Opened " + name + " on " + label, std::move(options));
    }
}

} // namespace kelvra
