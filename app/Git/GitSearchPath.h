#pragma once

#include <string>
#include <vector>

namespace kelvra::GitSearchPath {

// The directories where developer tools are looked for, in order and without duplicates: the
// inherited PATH, the usual system and package-manager folders, the per-user tool folders under
// the home directory, then each nvm Node version (newest name first). Built fresh on each call;
// nothing checks that the folders exist.
std::vector<std::string> binarySearchPaths();

// binarySearchPaths() joined with ":", computed once per process on first use. Every git and gh
// child gets it as PATH.
const std::string& searchPath();

} // namespace kelvra::GitSearchPath
