#pragma once

#include <string>
#include <vector>

namespace kelvra::CommitMenuLogic {

// Git's id of the empty tree: the base that a root commit (or an unborn branch) is compared with.
inline constexpr const char* kEmptyTreeId = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// The diff of the changes one commit made: against its first parent, or against the empty tree
// for a root commit; "--numstat" for counts, "--no-color" for the patch. The commit id comes
// after "--end-of-options" so it can never be read as an option.
std::vector<std::string> showChangesArguments(const std::string& sha, bool isRoot, bool numstat);

} // namespace kelvra::CommitMenuLogic
