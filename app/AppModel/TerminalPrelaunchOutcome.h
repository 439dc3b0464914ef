#pragma once

#include <optional>
#include <string>

namespace kelvra {

// What a terminal pane's optional prelaunch step (a crew worker's worktree, for example) hands
// back before the pane's shell starts: the folder to start in instead, or none to keep the one
// the pane was registered with (also when the step failed).
struct TerminalPrelaunchOutcome final {
    std::optional<std::string> workingDirectory;

    bool operator==(const TerminalPrelaunchOutcome&) const = default;
};

} // namespace kelvra
