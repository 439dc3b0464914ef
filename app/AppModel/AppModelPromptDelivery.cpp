#include "AppModel/AppModel.h"

#include "Terminal/ProgramPaste.h"
#include "Terminal/TerminalInputPath.h"
#include "AppModel/Publish.h"
#include "Git/CommitPromptComposer.h"

namespace kelvra {

bool AppModel::programHoldsPane(TerminalSession& session) {
    if (session.isNativeTerminal())
        return session.grid().activeScreenIsAlternate() || session.declaredAlternateScreen();
    return session.screenMode() == TerminalSession::ScreenMode::alternate;
}

bool AppModel::injectPrompt(const Uuid& pane, const std::string& text) {
    TerminalSession* session = m_terminalSessions.find(pane);
    if (!session || !locatePane(pane)) {
        ToastOptions options;
        options.kind = ToastKind::error;
        showToast("Target pane is gone", std::move(options));
        return false;
    }
    focusPane(pane);
    if (programHoldsPane(*session)) {
        pasteIntoProgram(text, pane, *session, true);
        return true;
    }
    setPendingInputInjection(std::pair{pane, text});
    return true;
}

bool AppModel::sendPrompt(const Uuid& pane, const std::string& text) {
    TerminalSession* session = m_terminalSessions.find(pane);
    CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    if (!session || !locatePane(pane) || !tracker || !tracker->agent())
        return false;
    focusPane(pane);
    pasteIntoProgram(text, pane, *session, false);
    tracker->keystroke(PromptKeystroke::of(PromptKeystroke::Kind::submit), true);
    // Its own write: an agent that reads the text and the Return in one chunk takes the Return as
    // part of the paste.
    session->sendRaw("\r");
    bumpAgentStateSoon();
    return true;
}

void AppModel::pasteIntoProgram(const std::string& text, const Uuid& pane, TerminalSession& session,
                                bool expandIfCollapsed) {
    // A megabyte is cleaned once, straight between the paste markers when the program asked for
    // them: cleaned text holds no ESC, so no marker, and is moved on to the terminal's write queue
    // without another copy or scan.
    const bool bracketed = session.bracketedPasteEnabled();
    std::string bytes;
    if (bracketed) {
        bytes.reserve(TerminalInputPath::pasteOpener.size() + text.size() + TerminalInputPath::pasteCloser.size());
        bytes += TerminalInputPath::pasteOpener;
    }
    ProgramPaste::appendPlainText(bytes, text);
    const std::string_view plain =
        std::string_view(bytes).substr(bracketed ? TerminalInputPath::pasteOpener.size() : 0);
    CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    const bool agent = tracker && tracker->agent();
    // Only an agent's tracker keeps the text (as the composer draft); the others just note the
    // keystroke, so a megabyte is not converted for nothing.
    if (tracker)
        tracker->keystroke(
            PromptKeystroke::typed(agent ? QString::fromUtf8(plain.data(), qsizetype(plain.size())) : QString()), true);
    if (bracketed) {
        bytes += TerminalInputPath::pasteCloser;
        session.sendBracketed(std::move(bytes), expandIfCollapsed);
        return;
    }
    if (tracker && tracker->agent() && bytes.find('\n') != std::string::npos)
        session.sendRaw(ProgramPaste::withAgentLineBreaks(bytes));
    else
        session.sendRaw(std::move(bytes));
}

void AppModel::askAgent(const GitCommit& commit, const std::string& repoPath) {
    const auto workspace = activeTab();
    if (!workspace)
        return;
    std::optional<Uuid> target;
    const Uuid focused = workspace->focusedPaneID();
    if (m_terminalSessions.contains(focused)) {
        target = focused;
    } else {
        for (const Uuid& pane : workspace->paneTree().leafIds()) {
            if (m_terminalSessions.contains(pane)) {
                target = pane;
                break;
            }
        }
    }
    if (!target) {
        ToastOptions options;
        options.kind = ToastKind::info;
        showToast("Open a terminal pane to ask an agent about this commit", std::move(options));
        return;
    }
    if (!injectPrompt(*target, CommitPromptComposer::explainPrompt(commit, repoPath)))
        return;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(*target);
    const auto agent = tracker ? tracker->agent() : std::nullopt;
    const std::string receiver = agent ? std::string(agent->displayName()) : std::string("terminal");
    showToast("Question about " + commit.id.substr(0, 7) + " staged in " + receiver);
}

void AppModel::fireAssignmentBeam(const Uuid& pane) {
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    const auto agent = tracker ? tracker->agent() : std::nullopt;
    const AssignmentBeam beam{Uuid::random(), pane, agent ? agent->chartColor(m_theme) : m_theme.accent, now()};
    auto beams = m_assignmentBeams;
    beams.push_back(beam);
    publish(*this, m_assignmentBeams, std::move(beams), &AppModel::assignmentBeamsChanged);
    // Each beam has its own removal, so a later beam to the same pane outlives this one.
    auto& expiry = m_beamExpiry[beam.id];
    expiry = std::make_unique<ScheduledTask>(m_scheduler);
    expiry->start(assignmentBeamLifetime, [this, id = beam.id] {
        auto remaining = m_assignmentBeams;
        std::erase_if(remaining, [&](const AssignmentBeam& live) { return live.id == id; });
        publish(*this, m_assignmentBeams, std::move(remaining), &AppModel::assignmentBeamsChanged);
        m_beamExpiry.erase(id);
    });
}

} // namespace kelvra
