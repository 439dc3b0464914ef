#pragma once

#include <filesystem>

namespace kelvra {

// What earlier runs left behind: temporary index folders of ended processes (older than an
// hour) and index files of repositories that are gone (untouched for 30 days). Touches files
// only; every failure skips the item or the pass. Runs off the main thread at start-up.
class CheckpointSweep final {
public:
    CheckpointSweep() = delete;

    // `tempParent` is swept only when it is this user's real directory, and of its items only
    // this user's; `ownTempDirectory` always stays. A link is removed as a link.
    static void run(const std::filesystem::path& storeDirectory, const std::filesystem::path& tempParent,
                    const std::filesystem::path& ownTempDirectory);
};

} // namespace kelvra
