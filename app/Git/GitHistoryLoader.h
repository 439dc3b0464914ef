#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Git/GitCommit.h"

namespace kelvra::GitHistoryLoader {

// The history window: the newest 50 commits of HEAD; one more is asked for to learn whether
// older ones exist.
inline constexpr std::size_t kWindow = 50;

struct History {
    std::vector<GitCommit> commits; // at most kWindow, in log order
    bool hasMoreCommits = false;
    // Commits on HEAD but not on its upstream (at most kWindow + 1); none when git cannot tell
    // (no upstream, no commits).
    std::optional<std::set<std::string>> unpushedSHAs;
};

// Runs the log and the unpushed-commit listing in repo. Blocks: call it off the main thread.
History load(const std::string& repo);

// The files one commit changed; empty when git cannot show the commit. Blocks.
std::vector<GitCommitFile> loadCommitFiles(const std::string& repo, const std::string& sha);

} // namespace kelvra::GitHistoryLoader
