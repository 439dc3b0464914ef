#pragma once

namespace kelvra {

// Where a new crew agent works: `automatic` gives a worker its own worktree when the workspace is
// a repository with a commit and worktrees are switched on; `sameCheckout` keeps it in the
// workspace's checkout even then.
enum class CrewPlacement { automatic, sameCheckout };

} // namespace kelvra
