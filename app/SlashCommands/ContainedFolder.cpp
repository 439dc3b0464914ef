#include "SlashCommands/ContainedFolder.h"

#include "core/FileError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra::ContainedFolder {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> realPath(const fs::path& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

struct ExistingAncestor {
    fs::path existing;
    std::vector<fs::path> missing; // names below it, outermost first
};

ExistingAncestor nearestExisting(const fs::path& folder) {
    ExistingAncestor result{folder.lexically_normal(), {}};
    if (!result.existing.has_filename())
        result.existing = result.existing.parent_path();
    struct stat info {};
    while (::lstat(result.existing.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR) &&
           result.existing.has_relative_path()) {
        result.missing.insert(result.missing.begin(), result.existing.filename());
        result.existing = result.existing.parent_path();
    }
    return result;
}

// The real path of the nearest existing folder, when it lies inside root's real path.
std::optional<std::string> resolvedInside(const fs::path& root, const fs::path& existing) {
    const auto realRoot = realPath(root);
    const auto real = realPath(existing);
    if (!realRoot || !real)
        return std::nullopt;
    const std::string prefix = *realRoot == "/" ? *realRoot : *realRoot + "/";
    if (*real != *realRoot && !real->starts_with(prefix))
        return std::nullopt;
    return real;
}

} // namespace

OutsideRoot::OutsideRoot(const fs::path& folder)
    : std::runtime_error("The folder " + folder.string() + " leads outside the repository") {}

bool leadsInside(const fs::path& root, const fs::path& folder) {
    return resolvedInside(root, nearestExisting(folder).existing).has_value();
}

void create(const fs::path& root, const fs::path& folder) {
    const ExistingAncestor ancestor = nearestExisting(folder);
    const auto real = resolvedInside(root, ancestor.existing);
    if (!real)
        throw OutsideRoot(folder);
    int current = ::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        throw FileError("create folder", folder, errno);
    for (const fs::path& name : ancestor.missing) {
        int next = -1;
        int error = 0;
        if (::mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST)
            error = errno;
        else if ((next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
            error = errno;
        ::close(current);
        if (error != 0)
            throw FileError("create folder", folder, error);
        current = next;
    }
    ::close(current);
}

} // namespace kelvra::ContainedFolder
