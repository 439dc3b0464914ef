#include "Agents/AgentInstallScanner.h"

#include "Process/ToolSearchPath.h"

#include <algorithm>

namespace kelvra {

namespace {

constexpr std::chrono::seconds cacheLifetime{60};

} // namespace

std::vector<CLIAgent> AgentInstallScanner::installedAgents() { return shared().scan(); }

AgentInstallScanner& AgentInstallScanner::shared() {
    static AgentInstallScanner scanner;
    return scanner;
}

AgentInstallScanner::AgentInstallScanner(Clock clock) : m_clock(std::move(clock)) {}

std::vector<CLIAgent> AgentInstallScanner::scan() {
    std::lock_guard guard(m_lock);
    const auto now = m_clock();
    if (m_cache && m_builtAt && now - *m_builtAt < cacheLifetime)
        return *m_cache;

    const std::vector<std::string> directories = ToolSearchPath::directories();
    std::vector<CLIAgent> found;
    for (const CLIAgent agent : CLIAgent::launchRoster()) {
        const std::vector<std::string> probes = agent.probeBinaries();
        const bool installed = std::any_of(probes.begin(), probes.end(), [&](const std::string& probe) {
            return std::any_of(directories.begin(), directories.end(),
                               [&](const std::string& dir) { return ToolSearchPath::isExecutableFile(dir + "/" + probe); });
        });
        if (installed)
            found.push_back(agent);
    }
    m_cache = found;
    m_builtAt = now;
    return found;
}

} // namespace kelvra
