#include "Workspaces/WorkspaceGroup.h"

#include <nlohmann/json.hpp>

namespace kelvra {

namespace {

std::optional<int> optionalInt32(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return JsonRead::int32(object, key);
}

} // namespace

Json WorkspaceGroup::toJson() const {
    Json object{{"id", id.toString()}, {"name", name}, {"isCollapsed", isCollapsed}};
    if (colorIndex)
        object["colorIndex"] = *colorIndex;
    if (autoProjectPath)
        object["autoProjectPath"] = *autoProjectPath;
    return object;
}

WorkspaceGroup WorkspaceGroup::fromJson(const Json& object) {
    WorkspaceGroup group;
    group.id = JsonRead::uuid(object, "id");
    group.name = JsonRead::string(object, "name");
    group.colorIndex = optionalInt32(object, "colorIndex");
    group.isCollapsed = JsonRead::boolean(object, "isCollapsed");
    group.autoProjectPath = JsonRead::optionalString(object, "autoProjectPath");
    return group;
}

} // namespace kelvra
