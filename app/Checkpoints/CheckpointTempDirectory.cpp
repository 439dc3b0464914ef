#include "Checkpoints/CheckpointTempDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/DataPaths.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "kelvra-checkpoints";

bool isOwnDirectory(const struct stat& info) { return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid(); }

std::optional<fs::path> ownRuntimeDirectory() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || value[0] != '/')
        return std::nullopt;
    struct stat info {};
    if (::lstat(value, &info) != 0 || !isOwnDirectory(info) || (info.st_mode & 07777) != 0700)
        return std::nullopt;
    return fs::path(value);
}

// One level of the folder chain: made 0700 when missing, then accepted only as this user's
// real directory. Returns the reason when it is not.
std::optional<std::string> preparedLevel(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + folder.string() + ": " + std::strerror(errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return "cannot inspect " + folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return folder.string() + " is not a directory";
    if (info.st_uid != ::geteuid())
        return folder.string() + " belongs to another user";
    if ((info.st_mode & 07777) != 0700) {
        // Through a descriptor that refuses links, so the folder narrowed is the one checked.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool narrowed = fd >= 0 && ::fchmod(fd, 0700) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!narrowed)
            return "cannot make " + folder.string() + " private";
    }
    return std::nullopt;
}

} // namespace

fs::path CheckpointTempDirectory::parentDirectory() {
    if (const auto runtime = ownRuntimeDirectory())
        return *runtime / kFolderName;
    return DataPaths::configDirectory() / "tmp" / kFolderName;
}

fs::path CheckpointTempDirectory::processDirectory() {
    return parentDirectory() / std::to_string(::getpid());
}

CheckpointTempDirectory::Prepared CheckpointTempDirectory::prepare() {
    const fs::path directory = processDirectory();
    std::vector<fs::path> levels{directory.parent_path(), directory};
    if (!ownRuntimeDirectory())
        levels.insert(levels.begin(), directory.parent_path().parent_path()); // the data directory's "tmp"
    for (const auto& level : levels)
        if (auto error = preparedLevel(level))
            return {std::nullopt, std::move(*error)};
    return {directory, {}};
}

bool CheckpointTempDirectory::isOwnRealDirectory(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && isOwnDirectory(info);
}

} // namespace kelvra
