#include "Checkpoints/CheckpointInPlaceWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra {

namespace {

// The process's file-creation mask, which checkout-index's new files go through; -1 when the
// kernel does not say. umask(2) cannot be read without setting it, which races other threads.
int currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            try {
                return std::stoi(line.substr(6), nullptr, 8);
            } catch (const std::exception&) {
                return -1;
            }
    return -1;
}

// A component git itself would refuse to write, or that would leave the folder.
bool refusedComponent(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name.empty() || name == "." || name == ".." || lower == ".git";
}

// Whether a file is the one checkout-index would leave: it creates with 0666 or 0777 through
// the umask.
bool matches(const struct stat& status, std::string_view mode, int umask) {
    const mode_t created = mode == "100755" ? 0777 : 0666;
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid() &&
           (status.st_mode & 07777) == (created & ~mode_t(umask));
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
    // Closes now, reporting what close says: a delayed write error shows only here.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

} // namespace

CheckpointInPlaceWriter::CheckpointInPlaceWriter(const std::filesystem::path& toplevel)
    : m_toplevel(::open(toplevel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), m_umask(currentUmask()) {}

CheckpointInPlaceWriter::~CheckpointInPlaceWriter() {
    if (m_toplevel >= 0)
        ::close(m_toplevel);
}

int CheckpointInPlaceWriter::openParent(std::string_view path, std::string_view& name) const {
    if (m_toplevel < 0 || m_umask < 0)
        return -1;
    int current = ::dup(m_toplevel);
    for (std::size_t start = 0; current >= 0;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (refusedComponent(component))
            break;
        if (slash == std::string_view::npos) {
            name = component;
            return current;
        }
        // A link in place of a folder would lead the write elsewhere; checkout-index replaces it.
        const int next =
            ::openat(current, std::string(component).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        current = next;
        start = slash + 1;
    }
    if (current >= 0)
        ::close(current);
    return -1;
}

bool CheckpointInPlaceWriter::accepts(std::string_view path, std::string_view mode) const {
    if (mode != "100644" && mode != "100755")
        return false;
    std::string_view name;
    const Descriptor parent(openParent(path, name));
    struct stat status {};
    return parent.get() >= 0 &&
           ::fstatat(parent.get(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           matches(status, mode, m_umask);
}

bool CheckpointInPlaceWriter::write(std::string_view path, std::string_view mode, std::string_view content) const {
    if (mode != "100644" && mode != "100755")
        return false;
    std::string_view name;
    const Descriptor parent(openParent(path, name));
    if (parent.get() < 0)
        return false;
    // Non-blocking so that a FIFO put there meanwhile is refused rather than waited on.
    Descriptor file(::openat(parent.get(), std::string(name).c_str(),
                             O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !matches(status, mode, m_umask))
        return false;
    // A write lease is granted only while no other descriptor or mapping has the file open, here
    // or in another process: a program still reading or running it keeps its old contents when
    // checkout-index replaces the file instead. Opens elsewhere wait until the lease goes with
    // the descriptor.
    if (::fcntl(file.get(), F_SETLEASE, F_WRLCK) != 0)
        return false;
    // Writing over the old bytes before cutting the rest keeps the blocks that still hold data.
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t count = ::pwrite(file.get(), content.data() + written, content.size() - written, off_t(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += std::size_t(count);
    }
    return ::ftruncate(file.get(), off_t(content.size())) == 0 && file.close();
}

} // namespace kelvra
