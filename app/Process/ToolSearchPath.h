#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::ToolSearchPath {

// Directories to look for executables in, in order, without duplicates: PATH, the usual system
// and package-manager folders, per-user tool folders, then nvm's Node versions newest-named
// first. Built anew on every call; the folders are not checked for existence. A desktop session
// often starts the application with a PATH that lacks the user's tool folders; this finds the
// agents and tools the user's shell would find.
std::vector<std::string> directories();

// A regular file (after following links) that this user may execute.
bool isExecutableFile(const std::string& path);

// The first executable file called name in directories(); none when there is none, and for an
// empty name or one holding "/" (which could reach outside the directories).
std::optional<std::string> find(std::string_view name);

// directories() joined with ":", computed once per process on first use: the PATH that tool
// children (git, gh) get. Folders that appear later reach children after a restart.
const std::string& pathVariable();

} // namespace kelvra::ToolSearchPath
