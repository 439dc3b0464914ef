#include "MCP/MCPWorkspaceSync.h"

#include "core/StandardizedPath.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace kelvra::MCPWorkspaceSync {

namespace fs = std::filesystem;

std::optional<std::string> repositoryRoot(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return std::nullopt;
    fs::path folder = standardizedPath(fs::absolute(path, error).string());
    if (error)
        return std::nullopt;
    if (!fs::is_directory(status))
        folder = folder.parent_path();
    for (;;) {
        if (fs::exists(fs::symlink_status(folder / ".git", error)))
            return folder.string();
        if (folder == folder.root_path() || !folder.has_parent_path())
            return std::nullopt;
        folder = folder.parent_path();
    }
}

std::vector<std::string> workspaceRoots(const std::vector<std::string>& paths) {
    std::set<std::string> roots;
    for (const std::string& path : std::set<std::string>(paths.begin(), paths.end())) {
        if (auto root = repositoryRoot(path))
            roots.insert(std::move(*root));
    }
    return {roots.begin(), roots.end()};
}

} // namespace kelvra::MCPWorkspaceSync
