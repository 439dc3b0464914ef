#pragma once

#include <optional>
#include <string>

namespace kelvra {

// One path of git's porcelain status with its two raw status letters: the staging-area column
// (index) and the working-tree column. Identified by its path.
struct GitWorkingEntry {
    std::string path; // the new path for a rename or copy
    char index = ' ';
    char worktree = ' ';
    std::optional<std::string> oldPath; // only for a rename or copy

    bool operator==(const GitWorkingEntry&) const = default;
};

} // namespace kelvra
