#pragma once

#include <map>
#include <set>
#include <string>

namespace kelvra {

// The environment change that selects agent logins for one new shell: variables to remove from
// what it would inherit, then variables to give it.
struct AgentAccountLaunchEnvironment final {
    std::map<std::string, std::string> set;
    std::set<std::string> unset;

    bool operator==(const AgentAccountLaunchEnvironment&) const = default;

    // Removes every name of unset, then assigns every entry of set; a name in both ends up set.
    void apply(std::map<std::string, std::string>& environment) const;
};

} // namespace kelvra
