#include "AgentAccounts/AgentAccountLaunchEnvironment.h"

namespace kelvra {

void AgentAccountLaunchEnvironment::apply(std::map<std::string, std::string>& environment) const {
    for (const std::string& name : unset)
        environment.erase(name);
    for (const auto& [name, value] : set)
        environment.insert_or_assign(name, value);
}

} // namespace kelvra
