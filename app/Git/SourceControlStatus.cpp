#include "Git/SourceControlStatus.h"

#include "Git/GitText.h"

namespace kelvra {

SourceControlStatus SourceControlStatus::from(const Inputs& inputs) {
    SourceControlStatus status;
    for (const auto& entry : inputs.workingEntries) {
        const char x = entry.index, y = entry.worktree;
        if (x == '?') {
            ++status.untrackedCount;
        } else if (x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) {
            ++status.conflictedCount;
        } else {
            if (x != ' ')
                ++status.stagedCount;
            if (y != ' ')
                ++status.unstagedCount;
        }
    }
    status.hasMessage = !GitText::trimmed(inputs.commitMessage).empty();
    status.hasBranch = inputs.branch && *inputs.branch != "HEAD";
    status.hasUpstream = inputs.hasUpstream;
    status.upstreamKnown = inputs.upstreamKnown;
    status.ahead = inputs.aheadCount;
    status.behind = inputs.behindCount;
    status.hasRemote = inputs.hasRemote;
    const auto operation = inputs.activeOperation;
    status.isCommitting = operation == SourceControlOperation::commit ||
                          operation == SourceControlOperation::commitAndPush ||
                          operation == SourceControlOperation::commitAndSync;
    status.isRemoteBusy = operation.has_value() && !status.isCommitting;
    status.existingPRURL = inputs.existingPRURL;
    if (inputs.upstreamName)
        status.baseRefLabel = *inputs.upstreamName;
    else if (inputs.mainBranchName)
        status.baseRefLabel = "origin/" + *inputs.mainBranchName;
    else
        status.baseRefLabel = "origin/main";
    return status;
}

} // namespace kelvra
