#pragma once

#include <filesystem>
#include <stdexcept>

namespace kelvra::ContainedFolder {

// Writes into a repository stay inside it: a cloned repository may carry a link such as
// ".gemini" or ".claude" that points anywhere on the disk.

// A folder that, once links are followed, would lie outside its repository.
class OutsideRoot final : public std::runtime_error {
public:
    explicit OutsideRoot(const std::filesystem::path& folder);
};

// Whether the nearest existing folder at or above `folder` resolves to `root`'s real path or
// below it. A dangling link on the way counts as outside.
bool leadsInside(const std::filesystem::path& root, const std::filesystem::path& folder);

// Creates `folder` with its missing parents after checking leadsInside, one level at a time
// from the resolved existing folder, never following a link that appears meanwhile. Throws
// OutsideRoot, or FileError when a folder cannot be made or opened.
void create(const std::filesystem::path& root, const std::filesystem::path& folder);

} // namespace kelvra::ContainedFolder
