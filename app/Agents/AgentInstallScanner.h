#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Agents/CLIAgent.h"

namespace kelvra {

// Finds which launchable agents are installed, looking in the tool search path (which the
// application's own environment may not have on its PATH). Menus ask for the installed agents on
// every rebuild, so the answer is kept for a minute; the process shares one scanner (shared()),
// and tests make their own with a clock they control.
class AgentInstallScanner final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The process-wide scanner's answer.
    static std::vector<CLIAgent> installedAgents();
    static AgentInstallScanner& shared();

    explicit AgentInstallScanner(Clock clock = std::chrono::steady_clock::now);

    // The launchable agents with an executable on the search path, in roster order. A result
    // younger than 60 seconds is returned again without probing.
    std::vector<CLIAgent> scan();

private:
    Clock m_clock;
    std::mutex m_lock;
    std::optional<std::vector<CLIAgent>> m_cache;
    std::optional<std::chrono::steady_clock::time_point> m_builtAt;
};

} // namespace kelvra
