#pragma once

#include <string>

#include "AgentAccounts/AgentAccountKind.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// One extra login of an agent: a configuration folder of its own that the agent is pointed at
// through its kind's variable.
struct AgentAccount final {
    Uuid id;
    AgentAccountKind kind = AgentAccountKind::claude;
    std::string name;
    std::string directory;
    Date createdAt;

    bool operator==(const AgentAccount&) const = default;
};

} // namespace kelvra
