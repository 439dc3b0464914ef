#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Git/CommitMenuContext.h"
#include "Git/GitCommit.h"
#include "Git/GitResetMode.h"

// The rules and texts of a history row's commit menu: its reset title, the confirmations of
// reset, undo, revert and checkout, the pushed-history warning, the plausibility test of branch
// and tag names, and the git arguments of revert, undo and a commit's changes. Pure.
namespace kelvra::CommitMenuLogic {

// Git's id of the empty tree: the base that a root commit (or an unborn branch) is compared with.
inline constexpr const char* kEmptyTreeId = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// The text of one confirmation dialog.
struct Confirmation {
    std::string title;
    std::string message;
    std::string confirmLabel;
    bool isDestructive = false;

    bool operator==(const Confirmation&) const = default;
};

// The first seven characters of a commit id (the whole id when shorter).
std::string shortHash(const std::string& sha);

// Whether a branch or tag name is worth handing to git: the name is tested without the
// horizontal blanks around it; git may still refuse one that passes.
bool isPlausibleRefName(const std::string& name);

std::string resetMenuTitle(const CommitMenuContext& context);
// Only for a commit known to be on the upstream.
std::optional<std::string> pushedWarning(const CommitMenuContext& context, const std::optional<std::string>& upstream);

Confirmation resetConfirmation(const CommitMenuContext& context, const GitCommit& commit, GitResetMode mode,
                               const std::optional<std::string>& branch, const std::optional<std::string>& upstream);
Confirmation undoConfirmation(const CommitMenuContext& context, const GitCommit& commit,
                              const std::optional<std::string>& upstream);
Confirmation revertConfirmation(const CommitMenuContext& context, const GitCommit& commit);
Confirmation checkoutConfirmation(const CommitMenuContext& context, const GitCommit& commit);

// A new commit undoing sha; a merge is reverted relative to its first parent.
std::vector<std::string> revertArguments(const std::string& sha, bool isMerge);

// Moves HEAD (the branch it names, or a detached HEAD) from sha back to parent, leaving the
// index and the working tree alone as a soft reset would; git refuses when HEAD is no longer at
// sha, so a commit made meanwhile is never the one removed.
std::vector<std::string> undoLastCommitArguments(const std::string& sha, const std::string& parent);

// The diff of the changes one commit made: against its first parent, or against the empty tree
// for a root commit; line counts with numstat, else the patch (see GitDiffArguments).
std::vector<std::string> showChangesArguments(const std::string& sha, bool isRoot, bool numstat);

} // namespace kelvra::CommitMenuLogic
