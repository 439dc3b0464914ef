#include "Crew/CrewMember.h"

#include <nlohmann/json.hpp>

namespace kelvra {

Json CrewMember::toJson() const {
    Json object{{"paneID", paneID.toString()},
                {"name", name},
                {"role", rawValue(role)},
                {"joinedAt", IsoDate::format(joinedAt)}};
    if (agent)
        object["agent"] = agent->rawValue();
    if (worktree)
        object["worktree"] = worktree->toJson();
    if (assignedBy)
        object["assignedBy"] = *assignedBy;
    if (task)
        object["task"] = *task;
    return object;
}

CrewMember CrewMember::fromJson(const Json& value, Date loadedAt) {
    CrewMember member;
    member.paneID = JsonRead::uuid(value, "paneID");
    member.name = JsonRead::string(value, "name");
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = value.find(key);
        return it != value.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    if (const auto role = text("role"))
        member.role = crewRoleFromRawValue(*role).value_or(CrewRole::worker);
    if (const auto agent = text("agent"))
        member.agent = CLIAgent::fromRawValue(*agent);
    member.joinedAt = JsonRead::optionalDate(value, "joinedAt").value_or(loadedAt);
    if (const auto it = value.find("worktree"); it != value.end())
        member.worktree = CrewWorktree::fromJson(*it);
    member.assignedBy = JsonRead::optionalString(value, "assignedBy");
    member.task = JsonRead::optionalString(value, "task");
    return member;
}

} // namespace kelvra
