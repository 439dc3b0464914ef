#include "Crew/CrewModel.h"

#include <algorithm>
#include <cstdio>

#include "Agents/CLIAgentSessionTracker.h"
#include "Terminal/TerminalSession.h"
#include "core/SecureRandom.h"
#include "crew-kit/CrewTokens.h"
#include "memory-kit/MemoryText.h"

namespace kelvra {

namespace {

// A version-4 UUID in its upper-case text form, drawn from the system's cryptographic generator:
// the pane token is a credential, so it must not come from the identity generator.
std::string secureUuidText() {
    std::string bytes = SecureRandom::bytes(16);
    bytes[6] = char((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return text;
}

std::string trimmedSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::optional<CrewMember> CrewModel::member(const Uuid& pane) const {
    const auto app = this->app();
    if (!app || !app->crewEnabled())
        return std::nullopt;
    const auto found =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    if (found == m_members.end())
        return std::nullopt;
    return *found;
}

std::vector<CrewMember> CrewModel::members(const Uuid& workspace) const {
    const auto app = this->app();
    if (!app || !app->crewEnabled())
        return {};
    std::vector<CrewMember> found;
    for (const CrewMember& member : m_members) {
        const auto mapped = m_workspaceOf.find(member.paneID);
        if (mapped != m_workspaceOf.end() && mapped->second == workspace)
            found.push_back(member);
    }
    std::stable_sort(found.begin(), found.end(), [](const CrewMember& a, const CrewMember& b) {
        const bool aLeads = a.role == CrewRole::orchestrator;
        const bool bLeads = b.role == CrewRole::orchestrator;
        if (aLeads != bLeads)
            return aLeads;
        return a.joinedAt < b.joinedAt;
    });
    return found;
}

std::optional<CrewMember> CrewModel::orchestrator(const Uuid& workspace) const {
    for (const CrewMember& member : members(workspace)) {
        if (member.role == CrewRole::orchestrator)
            return member;
    }
    return std::nullopt;
}

std::optional<Uuid> CrewModel::workspaceID(const Uuid& pane) const {
    if (const auto found = m_workspaceOf.find(pane); found != m_workspaceOf.end())
        return found->second;
    if (const auto app = this->app()) {
        if (const auto workspace = app->workspaceContaining(pane))
            return workspace->id;
    }
    return std::nullopt;
}

std::string CrewModel::workspaceTitle(const Uuid& workspace) const {
    const auto app = this->app();
    if (!app)
        return "workspace";
    for (const CrewHost::Workspace& candidate : app->workspaces()) {
        if (candidate.id != workspace)
            continue;
        std::vector<std::string> titles;
        if (candidate.customTitle)
            titles.push_back(*candidate.customTitle);
        if (candidate.originDirectory) {
            std::string folder = *candidate.originDirectory;
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            titles.push_back(std::filesystem::path(folder).filename().string());
        }
        for (const std::string& title : titles) {
            std::string clean = CrewPrompts::sanitized(title);
            std::replace(clean.begin(), clean.end(), '\n', ' ');
            std::replace(clean.begin(), clean.end(), '"', '\'');
            clean = trimmedSpaces(clean);
            if (!clean.empty())
                return std::string(memory::MemoryText::prefixCharacters(clean, 80));
        }
        break;
    }
    return "workspace";
}

CrewPresence CrewModel::presence(const Uuid& pane) const {
    const auto app = this->app();
    if (!app || !app->terminalSession(pane))
        return CrewPresence::offline();
    const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
    if (tracker && tracker->agent()) {
        if (!isReadyForInput(pane))
            return CrewPresence::launching();
        const CLIAgentSessionStatus& status = tracker->status();
        switch (status.kind) {
        case CLIAgentSessionStatus::Kind::inProgress:
            return tracker->isWorking(now()) ? CrewPresence::working() : CrewPresence::idle();
        case CLIAgentSessionStatus::Kind::success:
            return CrewPresence::idle();
        case CLIAgentSessionStatus::Kind::blocked:
            break;
        }
        return CrewPresence::needsInput(status.message ? std::optional(status.message->toStdString()) : std::nullopt);
    }
    return isReserved(pane) ? CrewPresence::launching() : CrewPresence::offline();
}

std::vector<CrewPrompts::RosterLine> CrewModel::rosterLines(const Uuid& workspace,
                                                            const std::optional<Uuid>& caller) const {
    const auto app = this->app();
    std::vector<CrewPrompts::RosterLine> lines;
    for (const CrewMember& member : members(workspace)) {
        CrewPrompts::RosterLine line;
        line.name = member.name;
        line.role = member.role;
        line.agentName = member.agent ? std::string(member.agent->displayName()) : "CLI Agent";
        line.presence = presence(member.paneID);
        if (member.worktree) {
            line.directory = member.worktree->path;
            line.branch = member.worktree->branch;
        } else if (const TerminalSession* session = app ? app->terminalSession(member.paneID) : nullptr) {
            line.directory = session->hostWorkingDirectory();
            line.branch = session->gitBranch();
        }
        line.hasOwnWorktree = member.worktree.has_value();
        line.task = member.task;
        line.assignedBy = member.assignedBy;
        line.isCaller = caller && *caller == member.paneID;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string CrewModel::token(const Uuid& pane) {
    auto& stored = m_paneTokens[pane];
    if (stored.empty())
        stored = secureUuidText() + secureUuidText();
    return stored;
}

bool CrewModel::isToken(const std::optional<std::string>& token, const Uuid& pane) const {
    if (!token || token->empty())
        return false;
    const auto stored = m_paneTokens.find(pane);
    return stored != m_paneTokens.end() && crew::CrewTokens::matches(stored->second, *token);
}

bool CrewModel::isReserved(const Uuid& pane) const {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end())
        return false;
    return found->second.isPreparing || (found->second.pendingUntil && *found->second.pendingUntil > now());
}

std::vector<CrewHatLogic::Seat> CrewModel::seats(const Uuid& workspace) const {
    const auto app = this->app();
    std::vector<CrewHatLogic::Seat> seats;
    for (const CrewMember& member : m_members) {
        const auto mapped = m_workspaceOf.find(member.paneID);
        if (mapped == m_workspaceOf.end() || mapped->second != workspace)
            continue;
        const CLIAgentSessionTracker* tracker = app ? app->agentTracker(member.paneID) : nullptr;
        const bool present = (tracker && tracker->agent()) || isReserved(member.paneID);
        seats.push_back({member.paneID, member.role, present, member.joinedAt});
    }
    return seats;
}

void CrewModel::setRole(CrewRole role, const Uuid& pane) {
    const auto found =
        std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; });
    if (found == m_members.end())
        return;
    found->role = role;
    emit membersChanged();
    saveSoon();
}

void CrewModel::normalizeHats() {
    std::vector<CrewMember*> byJoin;
    for (CrewMember& member : m_members)
        byJoin.push_back(&member);
    std::stable_sort(byJoin.begin(), byJoin.end(),
                     [](const CrewMember* a, const CrewMember* b) { return a->joinedAt < b->joinedAt; });
    std::set<Uuid> led;
    for (CrewMember* member : byJoin) {
        const auto mapped = m_workspaceOf.find(member->paneID);
        if (member->role != CrewRole::orchestrator || mapped == m_workspaceOf.end())
            continue;
        if (!led.insert(mapped->second).second)
            member->role = CrewRole::worker;
    }
}

void CrewModel::scheduleHatReconcile(const Uuid& workspace) {
    later(std::chrono::milliseconds(0), [this, workspace] { reconcileHat(workspace); });
}

void CrewModel::reconcileHat(const Uuid& workspace) {
    const auto app = this->app();
    if (!app)
        return;
    const auto workspaces = app->workspaces();
    if (std::none_of(workspaces.begin(), workspaces.end(),
                     [&](const CrewHost::Workspace& candidate) { return candidate.id == workspace; }))
        return;
    const auto successor = CrewHatLogic::successor(seats(workspace));
    if (!successor)
        return;
    setRole(CrewRole::orchestrator, *successor);
    const auto promoted = member(*successor);
    if (!promoted)
        return;
    ToastOptions options;
    options.detail = "The previous orchestrator's pane was closed.";
    options.kind = ToastKind::info;
    app->showToast(promoted->name + " is now the orchestrator", std::move(options));
    const std::string roster = CrewPrompts::roster(workspaceTitle(workspace), rosterLines(workspace, *successor));
    enqueueNotice(CrewPrompts::promoted(promoted->name, "the previous orchestrator's pane was closed", roster),
                  *successor);
}

bool CrewModel::canMakeOrchestrator(const Uuid& pane) const {
    const auto found = member(pane);
    return found && found->role == CrewRole::worker;
}

void CrewModel::makeOrchestrator(const Uuid& pane) {
    const auto chosen = member(pane);
    const auto workspace = workspaceID(pane);
    if (!chosen || chosen->role != CrewRole::worker || !workspace)
        return;
    const auto previous = orchestrator(*workspace);
    if (previous)
        setRole(CrewRole::worker, previous->paneID);
    setRole(CrewRole::orchestrator, pane);
    if (const auto app = this->app()) {
        ToastOptions options;
        if (previous)
            options.detail = previous->name + " continues as a worker.";
        options.kind = ToastKind::success;
        app->showToast(chosen->name + " is now the orchestrator", std::move(options));
    }
    if (presence(pane).kind() != CrewPresence::Kind::offline) {
        const std::string roster = CrewPrompts::roster(workspaceTitle(*workspace), rosterLines(*workspace, pane));
        enqueueNotice(CrewPrompts::promoted(chosen->name, "the person running this workspace chose you", roster), pane);
    }
    if (previous && presence(previous->paneID).kind() != CrewPresence::Kind::offline)
        enqueueNotice(CrewPrompts::demoted(previous->name, chosen->name), previous->paneID);
}

} // namespace kelvra
