#include "Backup/KelvraBackupArchive.h"

#include "core/DataPaths.h"
#include "core/FileError.h"

namespace kelvra {

namespace fs = std::filesystem;

const std::array<std::string_view, 10>& KelvraBackupArchive::includedFiles() {
    static constexpr std::array<std::string_view, 10> files = {
        "settings.json",         "session_layout.json",        "presets.json", "automations.json",
        "mcp_connections.json",  "slash_command_exports.json", ".env.local",   "openai_oauth.json",
        "remote_oauth.json",     "linear_auth.json",
    };
    return files;
}

KelvraBackupArchive::PendingRestore KelvraBackupArchive::applyPendingRestore(const fs::path& dataDirectory,
                                                                               Date now) {
    PendingRestore outcome;
    const fs::path staging = dataDirectory / stagingFolderName;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(staging, error)))
        return outcome;

    if (fs::exists(fs::symlink_status(staging / markerName, error))) {
        for (const std::string_view name : includedFiles()) {
            const fs::path staged = staging / name;
            const fs::file_status status = fs::symlink_status(staged, error);
            if (!fs::exists(status))
                continue; // not in the backup
            // Only a plain file counts: a link could bring in a file from anywhere.
            const auto bytes = fs::is_regular_file(status) ? DataPaths::readBounded(staged, maxFileBytes) : std::nullopt;
            bool written = false;
            if (bytes) {
                try {
                    DataPaths::writeAtomically(*bytes, dataDirectory / name);
                    written = true;
                } catch (const FileError&) {
                }
            }
            (written ? outcome.restored : outcome.notRestored).emplace_back(name);
        }
    }

    if (outcome.notRestored.empty()) {
        fs::remove_all(staging, error);
        return outcome;
    }
    try {
        outcome.keptStaging = DataPaths::setAsideUnderFreeName(staging, now);
    } catch (const FileError&) {
        // Left in place: the next launch tries again rather than losing the staged copies.
    }
    return outcome;
}

} // namespace kelvra
