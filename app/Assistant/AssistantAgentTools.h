#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Uuid.h"

namespace kelvra {

// The copilot's view of the CLI agents in the user's terminal panes: the roster's values, the
// callsign matcher and the texts the language model reads back. Pure; any thread. Every refusal
// begins "Error: " because the model gets it as a tool result, never as a thrown error.
class AssistantAgentTools final {
public:
    AssistantAgentTools() = delete;

    // What an agent is doing now.
    struct Status {
        enum class Kind { waitingOnUser, working, ready };
        Kind kind = Kind::ready;
        std::optional<std::string> message; // what a waiting agent is blocked on; only with waitingOnUser

        static Status waitingOnUser(std::optional<std::string> message) { return {Kind::waitingOnUser, std::move(message)}; }
        static Status working() { return {Kind::working, std::nullopt}; }
        static Status ready() { return {Kind::ready, std::nullopt}; }
        bool operator==(const Status&) const = default;
    };

    // One live agent.
    struct RosterEntry {
        Uuid paneID;                         // the terminal pane (leaf) that runs the agent
        std::string callsign;                // the pane name the agent goes by
        std::string agentName;               // the agent product's display name
        std::string workspace;               // display title of the workspace holding the pane
        Status status;
        std::optional<std::string> lastTask; // the last prompt the agent was given, if known
        bool operator==(const RosterEntry&) const = default;
    };

    // The status as every report words it.
    static std::string_view statusText(const Status& status);

    // The entry a typed callsign names: an exact match (case aside) first, else the one callsign it
    // begins. Trailing ".,!?" of the query are dropped; an ambiguous prefix matches nothing.
    static std::optional<RosterEntry> resolve(std::string_view callsign, const std::vector<RosterEntry>& roster);

    static std::string rosterReport(const std::vector<RosterEntry>& roster);
    // The refusal for an agent that waits on the user.
    static std::string blockedText(const RosterEntry& entry);
    // The confirmation of a submitted task.
    static std::string assignedText(const RosterEntry& entry);
    // The answer to a callsign (exactly as passed in) that matches no live agent.
    static std::string unknownCallsignText(std::string_view callsign, const std::vector<RosterEntry>& roster);
};

} // namespace kelvra
