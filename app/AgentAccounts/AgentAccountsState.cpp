#include "AgentAccounts/AgentAccountsState.h"

namespace kelvra {

std::optional<AgentAccount> AgentAccountsState::account(const Uuid& id) const {
    for (const AgentAccount& candidate : accounts)
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

std::optional<AgentAccount> AgentAccountsState::defaultAccount(AgentAccountKind kind) const {
    const auto entry = defaults.find(std::string(rawValue(kind)));
    if (entry == defaults.end())
        return std::nullopt;
    auto found = account(entry->second);
    if (!found || found->kind != kind)
        return std::nullopt;
    return found;
}

std::vector<AgentAccount> AgentAccountsState::accountsFor(AgentAccountKind kind) const {
    std::vector<AgentAccount> result;
    for (const AgentAccount& candidate : accounts)
        if (candidate.kind == kind)
            result.push_back(candidate);
    return result;
}

} // namespace kelvra
