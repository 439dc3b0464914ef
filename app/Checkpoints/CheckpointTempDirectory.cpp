#include "Checkpoints/CheckpointTempDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/DataPaths.h"
#include "core/PrivateDirectory.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "kelvra-checkpoints";

bool isOwnDirectory(const struct stat& info) { return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid(); }

} // namespace

fs::path CheckpointTempDirectory::parentDirectory() {
    if (const auto runtime = PrivateDirectory::ownRuntimeDirectory())
        return *runtime / kFolderName;
    return DataPaths::configDirectory() / "tmp" / kFolderName;
}

fs::path CheckpointTempDirectory::processDirectory() {
    return parentDirectory() / std::to_string(::getpid());
}

CheckpointTempDirectory::Prepared CheckpointTempDirectory::prepare() {
    const fs::path directory = processDirectory();
    std::vector<fs::path> levels{directory.parent_path(), directory};
    if (!PrivateDirectory::ownRuntimeDirectory())
        levels.insert(levels.begin(), directory.parent_path().parent_path()); // the data directory's "tmp"
    for (const auto& level : levels)
        if (auto error = PrivateDirectory::prepareOwnedLevel(level))
            return {std::nullopt, std::move(*error)};
    return {directory, {}};
}

bool CheckpointTempDirectory::isOwnRealDirectory(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && isOwnDirectory(info);
}

} // namespace kelvra
