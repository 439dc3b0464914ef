#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

// One message of a conversation with a language model. Its JSON form is {"role", "content"},
// the form both chat dialects take for a message.
struct AIChatMessage final {
    enum class Role { system, user, assistant };

    Role role = Role::user;
    std::string content;

    bool operator==(const AIChatMessage&) const = default;

    static std::string_view rawValue(Role role);
    static std::optional<Role> roleFromRawValue(std::string_view raw);

    nlohmann::json toJson() const;
    // None when the object lacks a string role or content, or the role is not one of the three.
    static std::optional<AIChatMessage> fromJson(const nlohmann::json& object);
};

} // namespace kelvra
