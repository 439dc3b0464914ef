#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvra {

// The facts about one history row that decide which commit-menu entries are offered and how
// their texts read. Built fresh by the review model whenever the history panel needs it.
struct CommitMenuContext {
    bool isHead = false;
    // Absent when the model does not know the unpushed commits (no upstream).
    std::optional<bool> isUnpushed;
    bool hasRemoteWeb = false;
    bool isDetached = false;
    std::optional<std::string> currentBranch; // "HEAD" when detached
    bool isMerge = false;
    bool isRoot = false;
    // Local branches at the commit other than the current one, in ref order.
    std::vector<std::string> otherLocalBranches;
    bool isBusy = false;
    bool hasWorkingChanges = false;

    bool operator==(const CommitMenuContext&) const = default;
};

} // namespace kelvra
