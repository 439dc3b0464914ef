#include "SlashCommands/RepositoryRootCache.h"

#include "MCP/MCPWorkspaceSync.h"

namespace kelvra {

const std::optional<std::string>& RepositoryRootCache::rootOf(const std::string& workingDirectory) {
    auto found = m_roots.find(workingDirectory);
    if (found == m_roots.end())
        found = m_roots.emplace(workingDirectory, MCPWorkspaceSync::repositoryRoot(workingDirectory)).first;
    return found->second;
}

} // namespace kelvra
