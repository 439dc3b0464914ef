#pragma once

#include <string_view>
#include <vector>

#include "Git/GitWorkingEntry.h"

namespace kelvra::GitWorkingStatusParser {

// "git status --porcelain -z" output into entries that keep git's two status letters, in
// record order. Pure; records it cannot use are skipped.
std::vector<GitWorkingEntry> parse(std::string_view porcelainZ);

} // namespace kelvra::GitWorkingStatusParser
