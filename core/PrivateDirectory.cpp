#include "core/PrivateDirectory.h"

#include "core/FileError.h"

#include <cerrno>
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

} // namespace kelvra
