#pragma once

#include <string>

namespace kelvra::GitSearchPath {

// The tool search directories (AgentInstallScanner::binarySearchPaths) joined with ":",
// computed once per process on first use. Every git and gh child gets it as PATH; folders that
// appear later reach children after a restart.
const std::string& searchPath();

} // namespace kelvra::GitSearchPath
