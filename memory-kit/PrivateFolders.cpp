#include "memory-kit/PrivateFolders.h"

#include "core/FileError.h"

#include <cerrno>
#include <sys/stat.h>

namespace kelvra::memory {

namespace fs = std::filesystem;

void createPrivateFolders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return;
    fs::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (fs::is_directory(partial, ec))
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && !(errno == EEXIST && fs::is_directory(partial, ec)))
            throw FileError("create folder", partial, errno);
    }
}

} // namespace kelvra::memory
