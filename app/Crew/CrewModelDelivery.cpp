#include "Crew/CrewModel.h"

#include <algorithm>

#include "Agents/CLIAgentSessionTracker.h"
#include "Agents/PromptKeystroke.h"
#include "Crew/CrewPolicy.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

std::string withoutMarker(const std::string& notice) {
    const std::string_view marker = CrewPrompts::kMarker;
    if (!notice.starts_with(marker))
        return notice;
    const std::string rest = notice.substr(marker.size());
    const auto first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
}

} // namespace

void CrewModel::pump() {
    const auto app = this->app();
    std::vector<Uuid> panes;
    for (const auto& [pane, record] : m_runtime)
        panes.push_back(pane);
    for (const Uuid& pane : panes) {
        const auto found = m_runtime.find(pane);
        if (found == m_runtime.end())
            continue;
        const std::vector<CrewMail> queue = m_mail.contains(pane) ? m_mail.at(pane) : std::vector<CrewMail>{};

        if (!queue.empty() || found->second.pendingBrief) {
            const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
            const bool alive = tracker && tracker->agent();
            const bool starting =
                found->second.isPreparing || (found->second.pendingUntil && *found->second.pendingUntil > now());
            if (!alive && !starting) {
                setMail({}, pane);
                if (const auto record = m_runtime.find(pane); record != m_runtime.end()) {
                    record->second.pendingBrief.reset();
                    record->second.owesReportTo.reset();
                }
                continue;
            }
        }

        std::vector<CrewMail> free;
        std::vector<CrewMail> held;
        for (const CrewMail& mail : queue)
            (mail.isHeld ? held : free).push_back(mail);
        Runtime* record = &m_runtime.at(pane);
        if ((!free.empty() || record->pendingBrief) && record->link && canDeliver(pane) &&
            (record->forcesNextDelivery || !isPersonWriting(pane))) {
            std::vector<std::pair<std::string, std::string>> items;
            if (record->pendingBrief) {
                if (auto first = brief(pane, *record->pendingBrief))
                    items.push_back(std::move(*first));
            }
            for (const CrewMail& mail : free)
                items.emplace_back(mail.text, mail.label);
            record->pendingBrief.reset();
            record->forcesNextDelivery = false;
            const std::shared_ptr<SwarmMemberLink> link = record->link;
            setMail(std::move(held), pane);
            if (!items.empty()) {
                std::string joined;
                for (const auto& [text, label] : items)
                    joined += (joined.empty() ? "" : "\n\n") + text;
                const std::string prompt = CrewPrompts::sanitized(joined);
                std::string display = items.front().second;
                if (items.size() > 1)
                    display += " (+" + std::to_string(items.size() - 1) + " more)";
                display = CrewPrompts::sanitized(display);
                std::replace(display.begin(), display.end(), '\n', ' ');
                link->deliver(prompt, display);
                if (onDelivery)
                    onDelivery(pane, prompt);
            }
        }

        const auto again = m_runtime.find(pane);
        if (again == m_runtime.end())
            continue;
        const Runtime& current = again->second;
        if (current.owesReportTo && current.link && !current.link->isEventDriven() && current.link->isSettled() &&
            current.link->lastDeliveredAt() && now() - *current.link->lastDeliveredAt() >= turnEndWithoutHooks)
            turnFinished(pane);
    }
    if (!hasPendingWork())
        m_pumpTimer.cancel();
}

void CrewModel::ensurePump() {
    if (m_pumpTimer.isPending() || !hasPendingWork())
        return;
    schedulePumpTick();
}

// A repeating tick: the next one is set before the pass, which cancels it once nothing is pending.
void CrewModel::schedulePumpTick() {
    m_pumpTimer.start(pumpInterval, [this] {
        schedulePumpTick();
        pump();
    });
}

bool CrewModel::hasPendingWork() const {
    const auto app = this->app();
    for (const auto& [pane, record] : m_runtime) {
        if (record.pendingBrief || record.owesReportTo)
            return true;
    }
    for (const auto& [pane, queue] : m_mail) {
        if (std::any_of(queue.begin(), queue.end(), [](const CrewMail& mail) { return !mail.isHeld; }))
            return true;
        const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
        if (!queue.empty() && !(tracker && tracker->agent()))
            return true;
    }
    return false;
}

bool CrewModel::canDeliver(const Uuid& pane) const {
    const auto app = this->app();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
    return tracker && tracker->agent() && !tracker->status().isBlocked() && isReadyForInput(pane);
}

bool CrewModel::isReadyForInput(const Uuid& pane) const {
    const auto app = this->app();
    if (!app)
        return false;
    TerminalSession* session = app->terminalSession(pane);
    const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
    if (!session || !tracker || !tracker->agent())
        return false;
    if (session->bracketedPasteEnabled() || SwarmMemberLink::showsFullScreenProgram(*session))
        return true;
    const auto record = m_runtime.find(pane);
    if (record == m_runtime.end() || !record->second.launchedAt)
        return true;
    return now() - *record->second.launchedAt >= launchReadiness;
}

bool CrewModel::isPersonWriting(const Uuid& pane) const {
    const auto app = this->app();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
    if (!tracker)
        return false;
    if (!tracker->composerDraft().isEmpty())
        return true;
    const auto keystroke = tracker->lastKeystrokeAt();
    return keystroke && now() - *keystroke < typingPause;
}

bool CrewModel::deliversAutomatically() const {
    const auto app = this->app();
    return app && app->crewAutoDelivery();
}

std::optional<std::pair<std::string, std::string>> CrewModel::brief(const Uuid& pane,
                                                                    const CrewAssignment& assignment) const {
    const auto worker =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    const auto workspace = m_workspaceOf.find(pane);
    if (worker == m_members.end() || workspace == m_workspaceOf.end())
        return std::nullopt;
    std::string orchestratorName = worker->assignedBy.value_or("the orchestrator");
    const auto assigner = std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) {
        return member.paneID == assignment.fromPaneID;
    });
    if (assigner != m_members.end())
        orchestratorName = assigner->name;
    std::string text = CrewPrompts::brief(worker->name, orchestratorName, workspaceTitle(workspace->second),
                                          assignment.task, worker->worktree, deliversAutomatically());
    std::string label = "Task from " + orchestratorName + ": " + CrewPolicy::taskSummary(assignment.task, 90);
    return std::pair(std::move(text), std::move(label));
}

void CrewModel::enqueueNotice(const std::string& notice, const Uuid& pane) {
    const std::string body = withoutMarker(notice);
    const std::string label = "Kelvra: " + CrewPolicy::taskSummary(body, 90);
    if (!m_runtime.contains(pane))
        return;
    const bool held = !deliversAutomatically();
    std::vector<CrewMail> messages = m_mail.contains(pane) ? m_mail.at(pane) : std::vector<CrewMail>{};
    messages.push_back({Uuid::random(), "Kelvra", body, notice, label, now(), held});
    setMail(std::move(messages), pane);
    if (held)
        announceHeldMail(pane);
    pump();
    ensurePump();
}

void CrewModel::turnFinished(const Uuid& pane) {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end() || !found->second.owesReportTo)
        return;
    Runtime& record = found->second;
    if (record.pendingBrief || m_mail.contains(pane))
        return;
    if (!record.link || !record.link->lastDeliveredAt())
        return;
    const Uuid creditor = *record.owesReportTo;
    record.owesReportTo.reset();
    const auto worker =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    const auto owed = std::find_if(m_members.begin(), m_members.end(),
                                   [&](const CrewMember& member) { return member.paneID == creditor; });
    if (worker == m_members.end() || owed == m_members.end() || worker == owed)
        return;
    if (presence(creditor).kind() != CrewPresence::Kind::offline)
        enqueueNotice(CrewPrompts::unreportedFinish(worker->name), creditor);
}

void CrewModel::clearDebts(const Uuid& to) {
    for (auto& [pane, record] : m_runtime) {
        if (record.owesReportTo == to)
            record.owesReportTo.reset();
    }
}

void CrewModel::attachLink(const Uuid& pane) {
    const auto app = this->app();
    if (!app)
        return;
    if (const auto found = m_runtime.find(pane); found != m_runtime.end() && found->second.link)
        found->second.link->teardown();
    auto link = std::make_shared<SwarmMemberLink>(pane, pane, m_app, m_scheduler, [this] { return now(); });
    const std::weak_ptr<int> alive = m_alive;
    link->onTurnFinished = [alive, model = this, pane] {
        if (alive.lock())
            model->turnFinished(pane);
    };
    if (const auto found = m_runtime.find(pane); found != m_runtime.end())
        found->second.link = std::move(link);
}

void CrewModel::scheduleAnnouncement(const Uuid& pane) {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end() || !found->second.needsAnnouncement)
        return;
    auto announcement = std::make_shared<ScheduledTask>(m_scheduler);
    announcement->start(announcementDelay, [this, pane] { announce(pane); });
    found->second.announcement = std::move(announcement);
}

void CrewModel::announce(const Uuid& pane) {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end() || !found->second.needsAnnouncement)
        return;
    found->second.needsAnnouncement = false;
    found->second.isNewSeat = false;
    // The task running this must not be destroyed under it.
    std::shared_ptr<ScheduledTask> running = std::move(found->second.announcement);

    const auto app = this->app();
    const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
    const auto seated =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    const auto workspace = m_workspaceOf.find(pane);
    if (!tracker || !tracker->agent() || seated == m_members.end() || workspace == m_workspaceOf.end())
        return;
    if (seated->role == CrewRole::worker) {
        m_joinBatches[workspace->second].push_back(seated->name);
        m_joinFlush.start(batchDelay, [this] { flushJoins(); });
        return;
    }
    if (members(workspace->second).size() >= 2) {
        ToastOptions options;
        options.kind = ToastKind::info;
        app->showToast(seated->name + " is now the orchestrator", std::move(options));
    }
}

void CrewModel::flushJoins() {
    const auto batches = std::move(m_joinBatches);
    m_joinBatches.clear();
    const auto app = this->app();
    for (const auto& [workspace, names] : batches) {
        if (names.empty())
            continue;
        const auto lead = orchestrator(workspace);
        const std::string text =
            listed(names) + (lead ? " joined " + lead->name + "'s crew" : std::string(" joined the crew"));
        std::string detail = "Each has a name the others can message.";
        if (names.size() == 1) {
            const std::string& only = names.front();
            const auto joined = std::find_if(m_members.begin(), m_members.end(),
                                             [&](const CrewMember& member) { return member.name == only; });
            if (joined != m_members.end()) {
                if (joined->worktree)
                    detail = "Works in .worktree/" + std::filesystem::path(joined->worktree->path).filename().string() +
                             " on " + joined->worktree->branch + ".";
                else
                    detail = "Shares the workspace's checkout.";
            }
        }
        if (app) {
            ToastOptions options;
            options.detail = detail;
            options.kind = ToastKind::success;
            app->showToast(text, std::move(options));
        }
    }
}

bool CrewModel::interrupt(const Uuid& pane) {
    const auto app = this->app();
    TerminalSession* session = app ? app->terminalSession(pane) : nullptr;
    CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
    if (!session || !tracker || !tracker->agent())
        return false;
    tracker->keystroke(PromptKeystroke::of(PromptKeystroke::Kind::clear), false);
    session->sendRaw("\x1b");
    app->bumpAgentStateSoon();
    return true;
}

} // namespace kelvra
