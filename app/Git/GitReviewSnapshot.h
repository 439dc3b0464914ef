#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Git/FileDiff.h"
#include "Git/GitNumstatParser.h"
#include "Git/GitWorkingEntry.h"

namespace kelvra {

// Everything one snapshot load found out about a repository; the review model publishes it
// field by field. A load that stopped early carries its error and leaves the rest empty.
struct GitReviewSnapshot {
    std::optional<std::string> branch; // "HEAD" when detached
    std::vector<std::string> branches;
    std::optional<std::string> mainBranch; // "main", "master" or none
    std::vector<FileDiff> files;           // changes under the comparison base, then untracked previews
    bool hasUpstream = false;
    std::int64_t unpushedCommits = 0; // ahead of the upstream
    std::optional<std::string> prURL;
    std::int64_t stashCount = 0;
    std::optional<std::string> error;
    std::vector<GitWorkingEntry> workingEntries;
    NumstatMap stagedNumstat;
    NumstatMap unstagedNumstat;
    std::optional<std::string> upstreamName;
    std::int64_t behind = 0;
    bool hasRemote = false;
    std::optional<std::string> remoteWebURL;
};

} // namespace kelvra
