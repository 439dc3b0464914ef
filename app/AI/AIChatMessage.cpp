#include "AI/AIChatMessage.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace kelvra {

namespace {

constexpr std::array<std::pair<AIChatMessage::Role, std::string_view>, 3> kRoleNames{{
    {AIChatMessage::Role::system, "system"},
    {AIChatMessage::Role::user, "user"},
    {AIChatMessage::Role::assistant, "assistant"},
}};

} // namespace

std::string_view AIChatMessage::rawValue(Role role) {
    for (const auto& [candidate, name] : kRoleNames)
        if (candidate == role)
            return name;
    return "user";
}

std::optional<AIChatMessage::Role> AIChatMessage::roleFromRawValue(std::string_view raw) {
    for (const auto& [role, name] : kRoleNames)
        if (name == raw)
            return role;
    return std::nullopt;
}

nlohmann::json AIChatMessage::toJson() const {
    return {{"role", std::string(rawValue(role))}, {"content", content}};
}

std::optional<AIChatMessage> AIChatMessage::fromJson(const nlohmann::json& object) {
    if (!object.is_object())
        return std::nullopt;
    const auto role = object.find("role");
    const auto content = object.find("content");
    if (role == object.end() || !role->is_string() || content == object.end() || !content->is_string())
        return std::nullopt;
    const auto parsed = roleFromRawValue(role->get_ref<const std::string&>());
    if (!parsed)
        return std::nullopt;
    return AIChatMessage{*parsed, content->get<std::string>()};
}

} // namespace kelvra
