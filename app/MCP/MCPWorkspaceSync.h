#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvra::MCPWorkspaceSync {

// The nearest folder at or above `path` holding an entry named ".git" (a folder, or the file of
// a linked worktree), as an absolute standardised path. None when nothing exists at `path` or no
// folder up to the file system's root holds one. A file starts the walk at its folder.
std::optional<std::string> repositoryRoot(const std::string& path);

// The distinct repository roots of `paths` (as repositoryRoot), sorted ascending.
std::vector<std::string> workspaceRoots(const std::vector<std::string>& paths);

} // namespace kelvra::MCPWorkspaceSync
