#include "AgentAccounts/AgentLaunchChoices.h"

namespace kelvra {

std::vector<AgentLaunchChoice> AgentLaunchChoices::rows(std::span<const CLIAgent> agents,
                                                        const AgentAccountsState& state, bool accountsApply,
                                                        const std::set<AgentAccountKind>& userManaged) {
    std::vector<AgentLaunchChoice> result;
    for (const CLIAgent agent : agents) {
        const auto kind = agentAccountKind(agent);
        const auto accounts = kind ? state.accountsFor(*kind) : std::vector<AgentAccount>{};
        if (!accountsApply || !kind || userManaged.contains(*kind) || accounts.empty()) {
            result.push_back({agent, std::nullopt, std::nullopt});
            continue;
        }
        const auto fallback = state.defaultAccount(*kind);
        result.push_back({agent, std::nullopt, fallback ? fallback->name : systemAccountLabel});
        if (fallback)
            result.push_back({agent, AgentAccountSelection::system(), systemAccountLabel});
        for (const AgentAccount& account : accounts)
            if (!fallback || account.id != fallback->id)
                result.push_back({agent, AgentAccountSelection::account(account.id), account.name});
    }
    return result;
}

} // namespace kelvra
