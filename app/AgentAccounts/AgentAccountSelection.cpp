#include "AgentAccounts/AgentAccountSelection.h"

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

} // namespace kelvra
