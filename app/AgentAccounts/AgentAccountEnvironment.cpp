#include "AgentAccounts/AgentAccountEnvironment.h"

namespace kelvra {

namespace {

std::optional<std::string> lookup(const std::map<std::string, std::string>& environment,
                                  const std::string& name) {
    const auto entry = environment.find(name);
    if (entry == environment.end())
        return std::nullopt;
    return entry->second;
}

} // namespace

AgentAccountLaunchEnvironment
AgentAccountEnvironment::launchEnvironment(const AgentAccountsState& state,
                                           const std::map<AgentAccountKind, AgentAccountSelection>& pinned,
                                           const std::map<std::string, std::string>& inherited,
                                           const std::filesystem::path& stateFile) {
    AgentAccountLaunchEnvironment result;
    result.set[stateVariable] = stateFile.string();
    for (AgentAccountKind kind : allAgentAccountKinds) {
        const std::string variable(environmentVariable(kind));
        const std::string marker = managedMarker(kind);
        if (const auto pin = pinned.find(kind); pin != pinned.end()) {
            result.unset.insert(marker);
            const auto& accountID = pin->second.accountID();
            const auto account = accountID ? state.account(*accountID) : std::nullopt;
            if (account && account->kind == kind)
                result.set[variable] = account->directory;
            else
                result.unset.insert(variable);
        } else if (userExport(kind, inherited)) {
            result.unset.insert(marker);
        } else if (const auto account = state.defaultAccount(kind)) {
            result.set[variable] = account->directory;
            result.set[marker] = account->directory;
        } else {
            result.unset.insert(variable);
            result.set[marker] = "";
        }
    }
    return result;
}

std::optional<std::string>
AgentAccountEnvironment::userExport(AgentAccountKind kind, const std::map<std::string, std::string>& environment) {
    const auto value = lookup(environment, std::string(environmentVariable(kind)));
    if (!value || value->empty())
        return std::nullopt;
    const auto marker = lookup(environment, managedMarker(kind));
    if (marker && *marker == *value)
        return std::nullopt;
    return value;
}

std::string AgentAccountEnvironment::shellState(const AgentAccountsState& state) {
    std::string text;
    for (AgentAccountKind kind : allAgentAccountKinds) {
        text += rawValue(kind);
        text += '=';
        if (const auto account = state.defaultAccount(kind))
            text += account->directory;
        text += '\n';
    }
    return text;
}

} // namespace kelvra
