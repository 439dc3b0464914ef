#pragma once

#include <filesystem>
#include <string_view>

namespace kelvra {

// Deletes one file a restore found added since the checkpoint, and the folders that deletion
// left empty, never reaching outside the work tree. Stateless.
class CheckpointPathRemover final {
public:
    CheckpointPathRemover() = delete;

    // Refuses an empty or absolute path, one with a ".." or ".git" component (in any case), one
    // whose folder resolves outside the top level, and a directory. Otherwise deletes the entry
    // itself (a link, not what it points to) and then its parent folders while they are empty,
    // up to but not including the top level. True when the entry was deleted.
    static bool remove(const std::filesystem::path& toplevel, std::string_view relative);
};

} // namespace kelvra
