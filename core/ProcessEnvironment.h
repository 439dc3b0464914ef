#pragma once

#include <map>
#include <string>

namespace kelvra {

// The variables of this process's environment as a name-to-value map, the form in which child
// environments are built. An entry without "=" is skipped; a value may itself hold "=".
std::map<std::string, std::string> currentProcessEnvironment();

} // namespace kelvra
