#include "AgentAccounts/AgentLaunchChoice.h"

std::size_t std::hash<kelvra::AgentLaunchChoice>::operator()(const kelvra::AgentLaunchChoice& choice) const noexcept {
    std::size_t seed = std::hash<std::string_view>()(choice.agent.rawValue());
    const auto feed = [&seed](std::size_t value) { seed = seed * 31 + value; };
    feed(choice.account ? 1 : 0);
    if (choice.account)
        feed(std::hash<kelvra::AgentAccountSelection>()(*choice.account));
    feed(choice.accountLabel ? 1 : 0);
    if (choice.accountLabel)
        feed(std::hash<std::string>()(*choice.accountLabel));
    return seed;
}
