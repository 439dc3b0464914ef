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

class Descriptor final {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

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
    Descriptor current(::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        throw FileError("create folder", folder, errno);
    for (const fs::path& name : ancestor.missing) {
        if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            throw FileError("create folder", folder, errno);
        const int next = ::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            throw FileError("create folder", folder, errno);
        current.reset(next);
    }
}

} // namespace kelvra::ContainedFolder
