#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgentAccounts/AgentAccount.h"

namespace kelvra {

// Every extra login and the default login per kind, as agent_accounts.json holds them. A kind
// without a usable default entry runs under the system login.
struct AgentAccountsState final {
    int version = 1;
    std::vector<AgentAccount> accounts;
    std::map<std::string, Uuid> defaults; // kind raw value -> account id

    bool operator==(const AgentAccountsState&) const = default;

    std::optional<AgentAccount> account(const Uuid& id) const;
    // The kind's default account; none when the entry is missing, names a removed account or an
    // account of the other kind (the system login then).
    std::optional<AgentAccount> defaultAccount(AgentAccountKind kind) const;
    std::vector<AgentAccount> accountsFor(AgentAccountKind kind) const;
};

} // namespace kelvra
