#include "AppModel/AppModel.h"

#include <exception>

#include <QPointer>

#include "AI/PromptImprover.h"

namespace kelvra {

namespace {

using Status = AssistantAgentTools::Status;
using RosterEntry = AssistantAgentTools::RosterEntry;

std::optional<RosterEntry> entryOf(const std::vector<RosterEntry>& roster, const Uuid& pane) {
    for (const RosterEntry& entry : roster) {
        if (entry.paneID == pane)
            return entry;
    }
    return std::nullopt;
}

std::optional<std::string> text(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

} // namespace

std::vector<RosterEntry> AppModel::assistantAgentRoster() const {
    std::vector<RosterEntry> roster;
    const Date at = now();
    for (const auto& workspace : m_tabs) {
        std::optional<std::string> title;
        for (const PaneLeaf& leaf : workspace->allLeaves()) {
            if (leaf.kind != PaneKind::terminal || !m_terminalSessions.contains(leaf.id))
                continue;
            const CLIAgentSessionTracker* tracker = m_agentTrackers.find(leaf.id);
            if (!tracker || !tracker->agent() || !tracker->paneName())
                continue;
            if (!title)
                title = displayTitle(*workspace);
            const CLIAgentSessionStatus& state = tracker->status();
            Status status = Status::ready();
            if (state.isBlocked())
                status = Status::waitingOnUser(text(state.message));
            else if (state.isInProgress() && tracker->isWorking(at))
                status = Status::working();
            roster.push_back({leaf.id, tracker->paneName()->toStdString(), std::string(tracker->agent()->displayName()),
                              *title, std::move(status), text(tracker->latestQuery())});
        }
    }
    return roster;
}

QCoro::Task<std::string> AppModel::assistantAssignTask(std::string callsign, std::string prompt) {
    const std::vector<RosterEntry> roster = assistantAgentRoster();
    const std::optional<RosterEntry> chosen = AssistantAgentTools::resolve(callsign, roster);
    if (!chosen || !m_terminalSessions.contains(chosen->paneID))
        co_return AssistantAgentTools::unknownCallsignText(callsign, roster);
    if (chosen->status.kind == Status::Kind::waitingOnUser)
        co_return AssistantAgentTools::blockedText(*chosen);

    std::string submitted = prompt;
    std::optional<std::string> note;
    if (PromptImprover::isConfigured(m_settings)) {
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(chosen->paneID);
        const std::optional<CLIAgent> agent = tracker ? tracker->agent() : std::nullopt;
        const std::string folder = m_terminalSessions.find(chosen->paneID)->hostWorkingDirectory();
        const QPointer<AppModel> self(this);
        std::optional<std::string> failure;
        try {
            submitted = co_await PromptImprover::rewrite(m_settings, std::nullopt, prompt, agent, folder);
            note = "The prompt was auto-refined for " + chosen->agentName + " before submission.";
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Panes may have closed, agents stopped or begun to wait while the answer was awaited.
        if (!self)
            co_return "Error: the app is no longer available.";
        if (failure) {
            submitted = prompt;
            note = "Note: the prompt improver failed (" + *failure + ") — your prompt was submitted verbatim.";
        }
    }

    const std::optional<RosterEntry> fresh = entryOf(assistantAgentRoster(), chosen->paneID);
    TerminalSession* session = m_terminalSessions.find(chosen->paneID);
    if (!fresh || !session)
        co_return "Error: " + chosen->callsign +
            " is no longer available — the agent went away while the prompt was being prepared. Nothing was submitted.";
    if (fresh->status.kind == Status::Kind::waitingOnUser)
        co_return AssistantAgentTools::blockedText(*fresh);

    // The text and a Return; an agent in mid-turn takes it as typed input.
    session->submitExpandedPrompt(submitted, submitted);
    focusPane(fresh->paneID);
    fireAssignmentBeam(fresh->paneID);
    showToast("Kesta assigned a task to " + fresh->callsign);
    std::string report = AssistantAgentTools::assignedText(*fresh);
    if (note)
        report += " " + *note;
    co_return report;
}

} // namespace kelvra
