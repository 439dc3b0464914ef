#pragma once

#include <string_view>
#include <vector>

#include "Git/GitCommit.h"

namespace kelvra::GitLogParser {

// The log format the history uses: hash, author, author time (seconds), parents, decorations
// and subject separated by U+001F, each record ended by U+001E.
inline constexpr std::string_view kFieldSeparator = "\x1f";
inline constexpr std::string_view kRecordSeparator = "\x1e";

// Log output into commits in record order; unusable records are skipped.
std::vector<GitCommit> parse(std::string_view text);

// One decoration field ("HEAD -> main, origin/main, tag: v1") into refs in git's order.
std::vector<GitRef> parseDecorations(std::string_view text);

// The refs a history row shows: remote-tracking branches shadowed by a local branch of the same
// name dropped, the rest ordered head, remote, branch, tag, other (stable).
std::vector<GitRef> dedupedRefs(const std::vector<GitRef>& refs);

} // namespace kelvra::GitLogParser
