#include "AgentAccounts/PaneAccountSpawn.h"

#include "AgentAccounts/AgentAccountEnvironment.h"

namespace kelvra {

namespace {

AgentAccountSelection currentDefault(AgentAccountKind kind, const AgentAccountsState& state) {
    const auto account = state.defaultAccount(kind);
    return account ? AgentAccountSelection::account(account->id) : AgentAccountSelection::system();
}

} // namespace

std::optional<AgentAccountSelection> PaneAccountSpawn::selection(AgentAccountKind kind,
                                                                 std::optional<std::string_view> command,
                                                                 const AgentAccountsState& state,
                                                                 bool userExported) const {
    using Override = AgentAccountEnvironment::CommandOverride;
    if (const auto override = command ? AgentAccountEnvironment::commandOverride(kind, *command) : std::nullopt) {
        if (override->kind == Override::Kind::cleared)
            return AgentAccountSelection::system();
        for (const AgentAccount& account : state.accountsFor(kind))
            if (account.directory == override->path)
                return AgentAccountSelection::account(account.id);
        return std::nullopt;
    }
    if (userExported)
        return std::nullopt;
    if (const auto pin = pinned.find(kind); pin != pinned.end()) {
        // A pin to a removed account, or to one of the other kind, launches with the variable
        // removed: the system login.
        const auto& id = pin->second.accountID();
        const auto account = id ? state.account(*id) : std::nullopt;
        return account && account->kind == kind ? pin->second : AgentAccountSelection::system();
    }
    if (followsDefaultSwitches)
        return currentDefault(kind, state);
    const auto recorded = defaultsAtSpawn.find(kind);
    return recorded != defaultsAtSpawn.end() ? recorded->second : AgentAccountSelection::system();
}

} // namespace kelvra
