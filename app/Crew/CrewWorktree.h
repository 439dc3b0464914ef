#pragma once

#include <optional>
#include <string>

#include "core/StoreJson.h"

namespace kelvra {

// The git worktree a crew worker owns: a folder under the main checkout's ".worktree" on its own
// branch "kelvra/<leaf>", forked from `baseCommit`. Saved with its member in crew.json.
struct CrewWorktree final {
    std::string repoRoot;   // root of the main checkout it was made from
    std::string path;       // the worktree's folder
    std::string branch;     // the branch checked out in it
    std::string baseCommit; // full hash of the commit the branch was forked from

    bool operator==(const CrewWorktree&) const = default;

    Json toJson() const;
    // None unless the value is an object holding all four keys as strings: a worktree that cannot
    // be read is forgotten, never a reason to drop its member.
    static std::optional<CrewWorktree> fromJson(const Json& value);
};

} // namespace kelvra
