#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsoDate.h"

namespace kelvra {

// The configuration files a backup carries and the staging folder through which a restore reaches
// the next launch: the restore writes the files into "restore-pending" with a ".complete" marker
// and relaunches, and the new process applies them before it reads any of them. Stateless; the
// application model calls it on the main thread at start-up.
class KelvraBackupArchive final {
public:
    KelvraBackupArchive() = delete;

    static constexpr const char* stagingFolderName = "restore-pending";
    static constexpr const char* markerName = ".complete";
    // No larger file is ever collected, so no larger staged file is genuine.
    static constexpr std::uint64_t maxFileBytes = 4 * 1024 * 1024;

    // The backed-up files of the data directory, in the order of collection and of application.
    static const std::array<std::string_view, 10>& includedFiles();

    // What a launch made of the staging folder.
    struct PendingRestore final {
        // Files replaced in the data directory, in list order.
        std::vector<std::string> restored;
        // Staged files that could not be read or written, in list order; the data directory
        // keeps its own copies of them.
        std::vector<std::string> notRestored;
        // Where the staging folder was kept because some of it was not restored; none when it was
        // removed (or, failing the move, left where it was for the next launch).
        std::optional<std::filesystem::path> keptStaging;

        bool operator==(const PendingRestore&) const = default;
    };

    // Applies a complete staging folder of `dataDirectory` file by file (a file the backup lacks
    // stays as it is), then removes the folder; an incomplete one is removed without applying
    // anything. When a staged file cannot be applied the folder is set aside as
    // "restore-pending.unreadable-<unix seconds of now>" instead, so its only copy survives and
    // the next launch does not apply it again. Never fails.
    static PendingRestore applyPendingRestore(const std::filesystem::path& dataDirectory, Date now);
};

} // namespace kelvra
