#pragma once

#include <optional>
#include <string>

#include "core/StoreJson.h"
#include "core/Uuid.h"

namespace kelvra {

// One sidebar group of workspaces, as the application model keeps it in its group list and as
// session_layout.json stores it under "groups". Membership lives on the workspaces (their group
// id), never here.
struct WorkspaceGroup final {
    Uuid id;
    std::string name;
    std::optional<int> colorIndex; // a theme palette index; none when no colour was chosen
    bool isCollapsed = false;
    // The project directory of an automatic group, exactly as the workspace that caused it gave it;
    // none on groups the user made.
    std::optional<std::string> autoProjectPath;

    bool operator==(const WorkspaceGroup&) const = default;

    // Absent optionals are left out, never written as null.
    Json toJson() const;
    // Throws DecodeError when "id", "name" or "isCollapsed" is missing, a key holds the wrong type,
    // or "id" is no UUID. A null colour or project path reads as absent; other keys are ignored.
    static WorkspaceGroup fromJson(const Json& object);
};

} // namespace kelvra
