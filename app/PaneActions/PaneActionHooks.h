#pragma once

#include <functional>

#include "Git/GitHubIssueDrag.h"
#include "core/Uuid.h"

namespace kelvra {

// Operations of other features that the pane actions call but that are not in the application
// model yet. Each stays empty (doing nothing) until its feature sets it at start-up; tests set
// them to record the calls. Main thread only.
struct PaneActionHooks final {
    // Records a GitHub issue as being worked on in the pane, announcing it when `toast` is set.
    std::function<void(const GitHubIssueDrag::Payload& issue, const Uuid& pane, bool toast)> noteGitHubIssueStaged;

    static PaneActionHooks& shared();
};

} // namespace kelvra
