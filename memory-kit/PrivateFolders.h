#pragma once

#include <filesystem>

namespace kelvra::memory {

// Creates `folder` and its missing parents, each with mode 0700: stores and journals hold what
// agents saw and wrote, which is nobody else's to read. An existing folder is left as it is.
// Throws FileError naming the folder that could not be made.
void createPrivateFolders(const std::filesystem::path& folder);

} // namespace kelvra::memory
