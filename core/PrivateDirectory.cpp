#include "core/PrivateDirectory.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra {

namespace fs = std::filesystem;

void PrivateDirectory::create(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return;
    fs::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (fs::is_directory(partial, ec))
            continue;
        // Another process may create the same folder meanwhile; that is as good as our own.
        if (::mkdir(partial.c_str(), 0700) != 0 && !(errno == EEXIST && fs::is_directory(partial, ec)))
            throw FileError("create folder", partial, errno);
    }
}

void PrivateDirectory::createOwned(const fs::path& folder) {
    create(folder);
    // Through a descriptor, so the mode checked is the mode changed even if the name is swapped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError("open folder", folder, errno);
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        throw FileError("set permissions of", folder, error);
}

std::optional<fs::path> PrivateDirectory::ownRuntimeDirectory() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || value[0] != '/')
        return std::nullopt;
    struct stat info {};
    if (::lstat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700)
        return std::nullopt;
    return fs::path(value);
}

std::optional<std::string> PrivateDirectory::prepareOwnedLevel(const fs::path& folder) {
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

} // namespace kelvra
