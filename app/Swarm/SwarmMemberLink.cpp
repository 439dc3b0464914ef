#include "Swarm/SwarmMemberLink.h"

#include <algorithm>

#include "Agents/CLIAgentSessionTracker.h"
#include "Terminal/Grapheme.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

// The byte length of the first `count` grapheme clusters, or none when the text has no more
// than that many.
std::optional<std::size_t> prefixOfClusters(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    for (std::size_t seen = 0; seen < count; ++seen) {
        if (position >= text.size())
            return std::nullopt;
        position = Grapheme::clusterEnd(text, position);
    }
    if (position >= text.size())
        return std::nullopt;
    return position;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool SwarmMemberLink::showsFullScreenProgram(TerminalSession& session) {
    if (session.isNativeTerminal())
        return session.grid().activeScreenIsAlternate() || session.declaredAlternateScreen();
    return session.screenMode() == TerminalSession::ScreenMode::alternate;
}

SwarmMemberLink::SwarmMemberLink(Uuid memberID, Uuid paneID, std::weak_ptr<const SwarmPaneSource> app,
                                 std::shared_ptr<Scheduler> scheduler, Clock clock)
    : m_memberID(memberID),
      m_paneID(paneID),
      m_app(std::move(app)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_readinessTimer(std::move(scheduler)),
      m_createdAt(m_clock()) {
    // A pane without a tracker now never gets a subscription: only the settled rule applies.
    if (const auto pointer = source()) {
        if (CLIAgentSessionTracker* tracker = pointer->agentTracker(m_paneID)) {
            m_statusConnection = connect(tracker, &CLIAgentSessionTracker::statusChanged, this,
                                         &SwarmMemberLink::statusChanged);
            statusChanged();
        }
    }
    m_readinessTimer.start(readinessPollPeriod, [this] { tick(); });
}

SwarmMemberLink::~SwarmMemberLink() = default;

bool SwarmMemberLink::readinessTest() const {
    const auto app = source();
    if (!app)
        return false;
    TerminalSession* session = app->terminalSession(m_paneID);
    if (!session)
        return false;
    const CLIAgentSessionTracker* tracker = app->agentTracker(m_paneID);
    if (tracker && tracker->agent())
        return true;
    if (showsFullScreenProgram(*session))
        return true;
    if (now() - m_createdAt < readinessGrace)
        return false;
    return !tracker || (!tracker->isEventDriven() && now() - tracker->lastOutputAt() > quietPeriod);
}

void SwarmMemberLink::tick() {
    if (m_ready)
        return;
    if (readinessTest()) {
        m_ready = true;
        std::vector<Queued> taken = std::move(m_queued);
        m_queued.clear();
        for (const Queued& entry : taken)
            submit(entry.text, entry.display);
        return;
    }
    const auto app = source();
    if (!app || !app->terminalSession(m_paneID))
        return; // the pane is gone: the link stays not ready for good
    m_readinessTimer.start(readinessPollPeriod, [this] { tick(); });
}

bool SwarmMemberLink::deliver(const std::string& text, const std::optional<std::string>& display) {
    const auto app = source();
    if (!app || !app->terminalSession(m_paneID))
        return false;
    if (m_ready)
        submit(text, display);
    else
        m_queued.push_back({text, display});
    return true;
}

void SwarmMemberLink::submit(const std::string& text, const std::optional<std::string>& display) {
    const auto app = source();
    TerminalSession* session = app ? app->terminalSession(m_paneID) : nullptr;
    if (!session)
        return;
    std::string shown = display.value_or(text);
    if (!display)
        std::replace(shown.begin(), shown.end(), '\n', ' ');
    if (const auto cut = prefixOfClusters(shown, displayCut))
        shown = shown.substr(0, *cut) + "\u2026";
    session->submitExpandedPrompt(shown, text);
    m_lastDeliveredAt = now();
}

void SwarmMemberLink::statusChanged() {
    const auto app = source();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(m_paneID) : nullptr;
    if (!tracker)
        return;
    const CLIAgentSessionStatus& status = tracker->status();
    switch (status.kind) {
    case CLIAgentSessionStatus::Kind::inProgress:
        m_sawProgress = true;
        break;
    case CLIAgentSessionStatus::Kind::blocked:
        m_sawProgress = true;
        if (onBlocked)
            onBlocked(status.message ? std::optional(status.message->toStdString()) : std::nullopt);
        break;
    case CLIAgentSessionStatus::Kind::success:
        if (m_sawProgress) {
            m_sawProgress = false;
            if (onTurnFinished)
                onTurnFinished();
        }
        break;
    }
}

bool SwarmMemberLink::isEventDriven() const {
    const auto app = source();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(m_paneID) : nullptr;
    return tracker && tracker->isEventDriven();
}

bool SwarmMemberLink::isSettled() const {
    if (!m_ready)
        return false;
    const auto app = source();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(m_paneID) : nullptr;
    return tracker && !tracker->isEventDriven() && now() - tracker->lastOutputAt() > quietPeriod;
}

SwarmMemberStatus SwarmMemberLink::status() const {
    const auto app = source();
    if (!app || !app->terminalSession(m_paneID))
        return SwarmMemberStatus::offline();
    if (!m_ready)
        return SwarmMemberStatus::launching();
    const CLIAgentSessionTracker* tracker = app->agentTracker(m_paneID);
    if (!tracker)
        return SwarmMemberStatus::idle();
    const CLIAgentSessionStatus& status = tracker->status();
    switch (status.kind) {
    case CLIAgentSessionStatus::Kind::inProgress:
        return tracker->isWorking(now()) ? SwarmMemberStatus::working() : SwarmMemberStatus::idle();
    case CLIAgentSessionStatus::Kind::success:
        return SwarmMemberStatus::idle();
    case CLIAgentSessionStatus::Kind::blocked:
        break;
    }
    return SwarmMemberStatus::needsYou(status.message ? std::optional(status.message->toStdString()) : std::nullopt);
}

std::string SwarmMemberLink::captureOutput(int lines) const {
    const auto app = source();
    TerminalSession* session = app ? app->terminalSession(m_paneID) : nullptr;
    if (!session)
        return "(pane is gone)";
    std::optional<std::string> text = session->fullScreenProgramText(lines);
    if (!text || text->empty())
        text = session->copyOutputText(lines);
    const std::string kept = trimmed(*text);
    if (kept.empty())
        return "(no output yet)";
    // The last 10,000 characters, cut on a character boundary.
    std::vector<std::size_t> starts;
    for (std::size_t position = 0; position < kept.size(); position = Grapheme::clusterEnd(kept, position))
        starts.push_back(position);
    if (starts.size() <= outputCapture)
        return kept;
    return kept.substr(starts[starts.size() - outputCapture]);
}

void SwarmMemberLink::teardown() {
    disconnect(m_statusConnection);
    m_readinessTimer.cancel();
    m_queued.clear();
    onTurnFinished = nullptr;
    onBlocked = nullptr;
}

} // namespace kelvra
