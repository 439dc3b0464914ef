#pragma once

#include <optional>
#include <string>

#include "Agents/CLIAgent.h"
#include "Crew/CrewRole.h"
#include "Crew/CrewWorktree.h"
#include "core/IsoDate.h"
#include "core/StoreJson.h"
#include "core/Uuid.h"

namespace kelvra {

// One seat of the crew, kept in crew.json. Its identity is the pane it runs in; equality compares
// every field.
struct CrewMember final {
    Uuid paneID;
    std::string name; // callsign, unique within the crew
    CrewRole role = CrewRole::worker;
    std::optional<CLIAgent> agent;
    Date joinedAt; // orders successors
    std::optional<CrewWorktree> worktree;
    std::optional<std::string> assignedBy; // callsign of whoever gave the current task
    std::optional<std::string> task;       // one-line summary of the current task

    bool operator==(const CrewMember&) const = default;

    // The file form: optional fields left out when absent, the pane id upper-case, the date in
    // whole seconds.
    Json toJson() const;
    // Throws DecodeError for a missing or malformed "paneID" or "name", a "joinedAt" that is not
    // a strict date, or an "assignedBy" or "task" that is not a string. A missing or unknown role
    // reads as worker, an unknown agent or an incomplete worktree as none, and a missing join
    // date as `loadedAt`.
    static CrewMember fromJson(const Json& value, Date loadedAt);
};

} // namespace kelvra
