#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Git/GitWorkingEntry.h"
#include "Git/SourceControlOperation.h"

namespace kelvra {

// What the source-control sidebar needs to pick its primary action, menu entries and hints.
// Derived afresh from the review model at every read; nothing stores it.
struct SourceControlStatus {
    std::int64_t stagedCount = 0;
    std::int64_t unstagedCount = 0;
    std::int64_t untrackedCount = 0;
    std::int64_t conflictedCount = 0;
    bool hasMessage = false;
    bool hasBranch = false;
    bool hasUpstream = false;
    bool upstreamKnown = false;
    std::int64_t ahead = 0;
    std::int64_t behind = 0;
    bool hasRemote = false;
    bool isCommitting = false;
    bool isRemoteBusy = false;
    std::optional<std::string> existingPRURL;
    std::string baseRefLabel;

    bool operator==(const SourceControlStatus&) const = default;

    // The model's fields the summary is built from.
    struct Inputs {
        const std::vector<GitWorkingEntry>& workingEntries;
        const std::string& commitMessage;
        const std::optional<std::string>& branch;
        bool hasUpstream = false;
        bool upstreamKnown = false;
        std::int64_t aheadCount = 0;
        std::int64_t behindCount = 0;
        bool hasRemote = false;
        std::optional<SourceControlOperation> activeOperation;
        const std::optional<std::string>& existingPRURL;
        const std::optional<std::string>& upstreamName;
        const std::optional<std::string>& mainBranchName;
    };

    static SourceControlStatus from(const Inputs& inputs);
};

} // namespace kelvra
