#include "AgentAccounts/AgentAccountSelection.h"

#include <nlohmann/json.hpp>

namespace kelvra {

std::optional<AgentAccountSelection> AgentAccountSelection::fromStoredValue(std::string_view text) {
    if (text == "system")
        return system();
    if (auto id = Uuid::parse(text))
        return account(*id);
    return std::nullopt;
}

std::map<AgentAccountKind, AgentAccountSelection>
AgentAccountSelection::pins(const std::map<std::string, std::string>& stored) {
    std::map<AgentAccountKind, AgentAccountSelection> result;
    for (const auto& [key, value] : stored) {
        const auto kind = agentAccountKindFromRawValue(key);
        const auto selection = fromStoredValue(value);
        if (kind && selection)
            result.insert_or_assign(*kind, *selection);
    }
    return result;
}

std::string AgentAccountSelection::storedValue() const {
    return m_account ? m_account->toString() : std::string("system");
}

Json AgentAccountSelection::toJson() const { return storedValue(); }

AgentAccountSelection AgentAccountSelection::fromJson(const Json& value) {
    if (!value.is_string())
        throw DecodeError("Expected a string for an account selection.");
    const auto& text = value.get_ref<const std::string&>();
    if (auto selection = fromStoredValue(text))
        return *selection;
    throw DecodeError("Unknown account selection " + text);
}

} // namespace kelvra

std::size_t std::hash<kelvra::AgentAccountSelection>::operator()(
    const kelvra::AgentAccountSelection& selection) const noexcept {
    const auto& id = selection.accountID();
    if (!id)
        return std::hash<int>()(0);
    return std::hash<int>()(1) * 31 + std::hash<kelvra::Uuid>()(*id);
}
