#pragma once

#include <string_view>
#include <vector>

#include "Git/GitCommit.h"

namespace kelvra::GitNameStatusParser {

// "git show --name-status --format=" output into the commit's files, in line order. Names git
// C-quoted are unquoted; unusable lines are skipped.
std::vector<GitCommitFile> parse(std::string_view text);

} // namespace kelvra::GitNameStatusParser
