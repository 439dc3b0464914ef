#pragma once

#include <filesystem>
#include <sys/stat.h>

namespace kelvra::test {

// The permission, set-id and sticky bits of the entry itself (a link is not followed); 0 when
// there is no entry.
inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace kelvra::test
