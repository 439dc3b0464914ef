#pragma once

#include <string>

#include "core/Uuid.h"

namespace kelvra {

// The task handed to a worker that another agent started.
struct CrewAssignment final {
    Uuid fromPaneID;  // the agent that asked for the worker, whom the worker reports to
    std::string task; // the full task, delivered as the worker's brief

    bool operator==(const CrewAssignment&) const = default;
};

} // namespace kelvra
