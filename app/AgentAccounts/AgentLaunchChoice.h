#pragma once

#include <functional>
#include <optional>
#include <string>

#include "AgentAccounts/AgentAccountSelection.h"
#include "Agents/CLIAgent.h"

namespace kelvra {

// One row of a launch menu: an agent, and for agents with extra logins the login it starts under.
struct AgentLaunchChoice final {
    CLIAgent agent = CLIAgent::unknown;
    std::optional<AgentAccountSelection> account; // none: the kind's default login
    std::optional<std::string> accountLabel;      // none on rows of agents without extra logins

    bool operator==(const AgentLaunchChoice&) const = default;

    // True for a row pinned to a login rather than following the default; the menus word it
    // differently.
    bool isAlternative() const { return account.has_value(); }
};

} // namespace kelvra

template <>
struct std::hash<kelvra::AgentLaunchChoice> {
    std::size_t operator()(const kelvra::AgentLaunchChoice& choice) const noexcept;
};
