#include "Crew/CrewModel.h"

#include <algorithm>

#include "Agents/CLIAgentSessionTracker.h"
#include "Crew/CrewAddressing.h"
#include "Crew/CrewPolicy.h"
#include "memory-kit/MemoryText.h"

namespace kelvra {

namespace {

std::string trimmedWhitespace(const std::string& text) {
    constexpr const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string heldToastID(const Uuid& pane) {
    return "crew-mail-" + pane.toString();
}

} // namespace

crew::CrewResponse CrewModel::send(const std::optional<Uuid>& from, const Uuid& workspace, const std::string& to,
                                   const std::string& rawBody) {
    using crew::CrewResponse;
    const std::string body = trimmedWhitespace(CrewPrompts::sanitized(rawBody));
    if (body.empty())
        return CrewResponse::failure("The message is empty.");
    if (const std::size_t count = memory::MemoryText::characterCount(body); count > maxBodyCharacters)
        return CrewResponse::failure("The message is " + std::to_string(count) + " characters; the limit is " +
                                     std::to_string(maxBodyCharacters) +
                                     ". Send a summary, or point at a file or commit.");

    const std::vector<CrewMember> roster = members(workspace);
    std::optional<CrewMember> sender;
    if (from) {
        const auto found = std::find_if(roster.begin(), roster.end(),
                                        [&](const CrewMember& member) { return member.paneID == *from; });
        if (found != roster.end())
            sender = *found;
    }
    std::vector<CrewMember> others;
    for (const CrewMember& member : roster) {
        if (!from || member.paneID != *from)
            others.push_back(member);
    }
    std::vector<std::string> otherNames;
    for (const CrewMember& member : others)
        otherNames.push_back(member.name);

    std::vector<CrewAddressing::Entry> entries;
    for (const CrewMember& member : roster)
        entries.push_back({member.paneID, member.name, member.role});
    const CrewAddressing::Resolution resolution = CrewAddressing::resolve(to, entries);
    const bool toEveryone = resolution.kind() == CrewAddressing::Resolution::Kind::everyone;
    std::vector<CrewMember> recipients;
    switch (resolution.kind()) {
    case CrewAddressing::Resolution::Kind::unknown:
        return CrewResponse::failure(CrewPrompts::unknownAgent(to, otherNames));
    case CrewAddressing::Resolution::Kind::ambiguous:
        return CrewResponse::failure(CrewPrompts::ambiguousAgent(to, resolution.names()));
    case CrewAddressing::Resolution::Kind::everyone:
        for (const CrewMember& member : others) {
            if (presence(member.paneID).kind() != CrewPresence::Kind::offline)
                recipients.push_back(member);
        }
        if (recipients.empty())
            return CrewResponse::failure("No other agent is running in this workspace.");
        break;
    case CrewAddressing::Resolution::Kind::member: {
        if (from && resolution.paneID() == *from)
            return CrewResponse::failure("That is you. Pick another agent.");
        const auto found = std::find_if(roster.begin(), roster.end(), [&](const CrewMember& member) {
            return member.paneID == resolution.paneID();
        });
        if (found == roster.end())
            return CrewResponse::failure(CrewPrompts::unknownAgent(to, otherNames));
        if (presence(found->paneID).kind() == CrewPresence::Kind::offline)
            return CrewResponse::failure(found->name +
                                         " is offline: no agent runs in its pane, so the message was not delivered.");
        recipients.push_back(*found);
        break;
    }
    }

    for (const CrewMember& recipient : recipients) {
        const auto queue = m_mail.find(recipient.paneID);
        if (queue != m_mail.end() && queue->second.size() > maxWaitingMessages - 1)
            return CrewResponse::failure(CrewPrompts::inboxFull(recipient.name));
    }

    const CrewRateLimiter::Verdict verdict = m_limiter.registerMessage(from.value_or(workspace), workspace, now());
    if (verdict.kind == CrewRateLimiter::Verdict::Kind::workspaceLimited)
        return CrewResponse::failure("This workspace reached its limit of " +
                                     std::to_string(CrewRateLimiter::kWorkspaceLimit) +
                                     " agent messages per hour. Messages work again in about " +
                                     std::to_string(std::max<std::int64_t>(1, verdict.retryAfter / 60)) + " minutes.");
    if (verdict.kind == CrewRateLimiter::Verdict::Kind::senderLimited)
        return CrewResponse::failure("You have sent " + std::to_string(CrewRateLimiter::kSenderLimit) +
                                     " messages within a minute. Wait " + std::to_string(verdict.retryAfter) +
                                     " seconds, and send only what the other agent needs.");

    const std::string senderLabel = sender ? sender->name : "the person at the terminal";
    const bool fromOrchestrator = sender && sender->role == CrewRole::orchestrator;
    const std::string text = std::string(CrewPrompts::kMarker) + " Message from " + senderLabel +
                             (fromOrchestrator ? " (orchestrator)" : "") +
                             (toEveryone ? " to everyone in the workspace" : "") + ":\n\n" + body +
                             "\n\n(Answer with send_message to \"" + senderLabel + "\" if an answer is needed.)";
    const std::string label = "Message from " + senderLabel + ": " + CrewPolicy::taskSummary(body, 90);
    const bool held = sender.has_value() && !deliversAutomatically();

    std::vector<std::string> delivered;
    std::vector<std::string> queued;
    std::vector<std::string> heldFor;
    const auto app = this->app();
    bool rosterChanged = false;
    for (const CrewMember& recipient : recipients) {
        const Uuid& pane = recipient.paneID;
        const CLIAgentSessionTracker* tracker = app ? app->agentTracker(pane) : nullptr;
        const bool takesItNow = !held && app && tracker && tracker->agent() && !tracker->status().isBlocked() &&
                                isReadyForInput(pane) && !isPersonWriting(pane);

        // A recipient whose agent started while the crew was off has no record yet; it gets one
        // with its link, so that the message is really queued and typed.
        if (!m_runtime.contains(pane)) {
            m_runtime[pane];
            attachLink(pane);
        }

        if (from && !toEveryone && fromOrchestrator && recipient.role == CrewRole::worker) {
            if (const auto record = m_runtime.find(pane); record != m_runtime.end())
                record->second.owesReportTo = *from;
            for (CrewMember& stored : m_members) {
                if (stored.paneID == pane) {
                    stored.assignedBy = sender->name;
                    stored.task = CrewPolicy::taskSummary(body, 120);
                }
            }
            rosterChanged = true;
        }

        if (m_runtime.contains(pane)) {
            std::vector<CrewMail> messages = m_mail.contains(pane) ? m_mail.at(pane) : std::vector<CrewMail>{};
            messages.push_back({Uuid::random(), sender ? sender->name : "You", body, text, label, now(), held});
            setMail(std::move(messages), pane);
            if (held)
                announceHeldMail(pane);
            pump();
            ensurePump();
        }
        (held ? heldFor : takesItNow ? delivered : queued).push_back(recipient.name);
    }
    if (rosterChanged) {
        emit membersChanged();
        saveSoon();
    }

    if (from) {
        if (const auto record = m_runtime.find(*from);
            record != m_runtime.end() && record->second.owesReportTo &&
            std::any_of(recipients.begin(), recipients.end(),
                        [&](const CrewMember& member) { return member.paneID == *record->second.owesReportTo; }))
            record->second.owesReportTo.reset();
    }
    return CrewResponse::success(CrewPrompts::sendResult(delivered, queued, heldFor));
}

std::vector<CrewMail> CrewModel::waitingMail(const Uuid& pane) const {
    const auto app = this->app();
    if (!app || !app->crewEnabled())
        return {};
    const auto found = m_mail.find(pane);
    return found == m_mail.end() ? std::vector<CrewMail>{} : found->second;
}

std::vector<CrewMail> CrewModel::collectMail(const Uuid& pane) {
    const auto found = m_mail.find(pane);
    if (found == m_mail.end() || found->second.empty())
        return {};
    std::vector<CrewMail> messages = found->second;
    dropMail(pane);
    if (const auto record = m_runtime.find(pane); record != m_runtime.end()) {
        record->second.forcesNextDelivery = false;
        if (record->second.link)
            record->second.link->setLastDeliveredAt(now());
    }
    return messages;
}

void CrewModel::setMail(std::vector<CrewMail> messages, const Uuid& pane) {
    const bool anyHeld = std::any_of(messages.begin(), messages.end(), [](const CrewMail& mail) { return mail.isHeld; });
    if (messages.empty())
        m_mail.erase(pane);
    else
        m_mail[pane] = std::move(messages);
    emit mailChanged();
    if (!anyHeld) {
        if (const auto app = this->app())
            app->removeToast(heldToastID(pane));
    }
}

void CrewModel::dropMail(const Uuid& pane) {
    if (m_mail.contains(pane))
        setMail({}, pane);
}

std::optional<CrewMailWait> CrewModel::mailWait(const Uuid& pane) const {
    const std::vector<CrewMail> waiting = waitingMail(pane);
    if (waiting.empty())
        return std::nullopt;
    if (std::any_of(waiting.begin(), waiting.end(), [](const CrewMail& mail) { return mail.isHeld; }))
        return CrewMailWait::held;
    if (isPersonWriting(pane))
        return CrewMailWait::personWriting;
    return CrewMailWait::agentBusy;
}

void CrewModel::handOver(const Uuid& pane, bool evenWhileWriting) {
    const auto found = m_mail.find(pane);
    if (found == m_mail.end() || found->second.empty())
        return;
    std::vector<CrewMail> messages = found->second;
    for (CrewMail& message : messages)
        message.isHeld = false;
    setMail(std::move(messages), pane);
    if (evenWhileWriting) {
        if (const auto record = m_runtime.find(pane); record != m_runtime.end())
            record->second.forcesNextDelivery = true;
    }
    pump();
    ensurePump();
}

void CrewModel::discardMail(const Uuid& pane, const std::optional<Uuid>& id) {
    const auto found = m_mail.find(pane);
    if (found == m_mail.end())
        return;
    if (!id) {
        setMail({}, pane);
        return;
    }
    std::vector<CrewMail> messages = found->second;
    std::erase_if(messages, [&](const CrewMail& mail) { return mail.id == *id; });
    setMail(std::move(messages), pane);
}

void CrewModel::announceHeldMail(const Uuid& pane) {
    const auto app = this->app();
    const auto seated =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    const auto queue = m_mail.find(pane);
    if (!app || seated == m_members.end() || queue == m_mail.end())
        return;
    std::vector<const CrewMail*> held;
    for (const CrewMail& mail : queue->second) {
        if (mail.isHeld)
            held.push_back(&mail);
    }
    if (held.empty())
        return;
    const std::string& name = seated->name;
    ToastOptions options;
    options.detail = "Nothing is typed into " + name + "'s prompt until you hand it over.";
    options.objectID = heldToastID(pane);
    options.kind = ToastKind::info;
    const std::weak_ptr<int> alive = m_alive;
    options.action = ToastAction{"Show", false, [alive, model = this, pane] {
                                     if (alive.lock())
                                         model->revealMail(pane);
                                 }};
    app->showToast(held.size() == 1 ? held.front()->sender + " has a message for " + name
                                    : std::to_string(held.size()) + " messages are waiting for " + name,
                   std::move(options));
}

void CrewModel::revealMail(const Uuid& pane) {
    if (const auto app = this->app())
        app->focusPane(pane);
    ++m_mailRevealCount;
    m_mailReveal = CrewMailReveal{pane, m_mailRevealCount};
    emit mailRevealChanged();
}

bool CrewModel::takeMailReveal(const Uuid& pane) {
    if (!m_mailReveal || m_mailReveal->paneID != pane)
        return false;
    m_mailReveal.reset();
    emit mailRevealChanged();
    return true;
}

} // namespace kelvra
