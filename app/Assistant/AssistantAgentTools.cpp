#include "Assistant/AssistantAgentTools.h"

#include "core/TextTrim.h"
#include "memory-kit/MemoryText.h"

#include <algorithm>

namespace kelvra {

namespace {

constexpr std::size_t kShownCharacters = 90;

// One line of a report: line feeds become spaces, and a long text is cut with an ellipsis.
std::string oneLine(std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    const std::string_view kept = memory::MemoryText::prefixCharacters(line, kShownCharacters);
    if (kept.size() == line.size())
        return line;
    return std::string(kept) + "…";
}

std::optional<std::string_view> blockedMessage(const AssistantAgentTools::Status& status) {
    if (status.kind != AssistantAgentTools::Status::Kind::waitingOnUser || !status.message || status.message->empty())
        return std::nullopt;
    return *status.message;
}

} // namespace

std::string_view AssistantAgentTools::statusText(const Status& status) {
    switch (status.kind) {
    case Status::Kind::waitingOnUser: return "waiting on the user";
    case Status::Kind::working: return "working";
    case Status::Kind::ready: return "ready for a task";
    }
    return "ready for a task";
}

std::optional<AssistantAgentTools::RosterEntry> AssistantAgentTools::resolve(std::string_view callsign,
                                                                             const std::vector<RosterEntry>& roster) {
    std::string query = memory::MemoryText::lowercased(TextTrim::whitespaceAndNewlines(callsign));
    while (!query.empty() && std::string_view(".,!?").find(query.back()) != std::string_view::npos)
        query.pop_back();
    if (query.empty())
        return std::nullopt;
    std::vector<std::string> lowered;
    lowered.reserve(roster.size());
    for (const RosterEntry& entry : roster) {
        lowered.push_back(memory::MemoryText::lowercased(entry.callsign));
        if (lowered.back() == query)
            return entry;
    }
    const RosterEntry* only = nullptr;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        if (!lowered[i].starts_with(query))
            continue;
        if (only)
            return std::nullopt;
        only = &roster[i];
    }
    if (!only)
        return std::nullopt;
    return *only;
}

std::string AssistantAgentTools::rosterReport(const std::vector<RosterEntry>& roster) {
    if (roster.empty())
        return "No CLI agents are running in any terminal pane right now. The user can launch one (claude, codex, …) "
               "in a terminal pane to give it a callsign.";
    std::string text = std::to_string(roster.size()) + " live agent" + (roster.size() == 1 ? "" : "s") + ":";
    for (const RosterEntry& entry : roster) {
        text += "\n- " + entry.callsign + " — " + entry.agentName + " · " + std::string(statusText(entry.status)) +
                " · workspace \"" + entry.workspace + "\"";
        if (const auto message = blockedMessage(entry.status))
            text += " · blocked on: " + oneLine(*message);
        if (entry.lastTask) {
            const std::string_view task = TextTrim::whitespaceAndNewlines(*entry.lastTask);
            if (!task.empty())
                text += " · last task: " + oneLine(task);
        }
    }
    return text;
}

std::string AssistantAgentTools::blockedText(const RosterEntry& entry) {
    std::string text = "Error: " + entry.callsign + " is waiting on the user in its pane";
    if (const auto message = blockedMessage(entry.status))
        text += " (" + oneLine(*message) + ")";
    return text + " — that prompt must be resolved before a new task can be submitted.";
}

std::string AssistantAgentTools::assignedText(const RosterEntry& entry) {
    std::string text = "Task submitted to " + entry.callsign + " (" + entry.agentName + ") in workspace \"" +
                       entry.workspace + "\"";
    if (entry.status.kind == Status::Kind::working)
        return text + " — " + entry.callsign + " was mid-task, so the prompt is queued and runs when the current turn allows.";
    return text + " — it is running now.";
}

std::string AssistantAgentTools::unknownCallsignText(std::string_view callsign, const std::vector<RosterEntry>& roster) {
    std::string text = "Error: no live agent called \"" + std::string(callsign) + "\"";
    if (roster.empty())
        return text + " — no CLI agents are running at all.";
    text += ". Live agents: ";
    for (std::size_t i = 0; i < roster.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += roster[i].callsign + " (" + roster[i].agentName + ", " + std::string(statusText(roster[i].status)) + ")";
    }
    return text + ".";
}

} // namespace kelvra
