#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Git/FileDiff.h"

namespace kelvra::UnifiedDiffParser {

// Longest line text kept; longer lines are cut and end with "…".
constexpr std::size_t kMaxLineCharacters = 5000;

// Git's unified diff text (as "git diff" and "git show" print it) into one FileDiff per
// "diff --git " line, in order. Pure and total: input it cannot use yields fewer or emptier
// records. Paths that git C-quotes are unquoted, and the tab git appends to "---"/"+++" names
// containing a space is dropped. The line texts share one copy of `text`.
std::vector<FileDiff> parse(std::string_view text);
// The same, keeping `text` itself as the lines' shared buffer instead of copying it.
std::vector<FileDiff> parseOwned(std::string text);

} // namespace kelvra::UnifiedDiffParser
