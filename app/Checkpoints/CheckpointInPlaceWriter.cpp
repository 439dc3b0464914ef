#include "Checkpoints/CheckpointInPlaceWriter.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/WriteFully.h"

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

} // namespace

CheckpointInPlaceWriter::CheckpointInPlaceWriter(const std::filesystem::path& toplevel)
    : m_toplevel(::open(toplevel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), m_umask(currentUmask()) {}

FileDescriptor CheckpointInPlaceWriter::openParent(std::string_view path, std::string_view& name) const {
    if (!m_toplevel.isOpen() || m_umask < 0)
        return {};
    FileDescriptor current(::dup(m_toplevel.get()));
    for (std::size_t start = 0; current.isOpen();) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (refusedComponent(component))
            return {};
        if (slash == std::string_view::npos) {
            name = component;
            return current;
        }
        // A link in place of a folder would lead the write elsewhere; checkout-index replaces it.
        current = FileDescriptor(
            ::openat(current.get(), std::string(component).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    return {};
}

bool CheckpointInPlaceWriter::accepts(std::string_view path, std::string_view mode) const {
    if (mode != "100644" && mode != "100755")
        return false;
    std::string_view name;
    const FileDescriptor parent(openParent(path, name));
    struct stat status {};
    return parent.isOpen() &&
           ::fstatat(parent.get(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           matches(status, mode, m_umask);
}

bool CheckpointInPlaceWriter::write(std::string_view path, std::string_view mode, std::string_view content) const {
    if (mode != "100644" && mode != "100755")
        return false;
    std::string_view name;
    const FileDescriptor parent(openParent(path, name));
    if (!parent.isOpen())
        return false;
    // Non-blocking so that a FIFO put there meanwhile is refused rather than waited on.
    FileDescriptor file(::openat(parent.get(), std::string(name).c_str(),
                                 O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !matches(status, mode, m_umask))
        return false;
    // A write lease is granted only while no other descriptor or mapping has the file open, here
    // or in another process: a program still reading or running it keeps its old contents when
    // checkout-index replaces the file instead. Opens elsewhere wait until the lease goes with
    // the descriptor.
    if (::fcntl(file.get(), F_SETLEASE, F_WRLCK) != 0)
        return false;
    // Writing over the old bytes before cutting the rest keeps the blocks that still hold data.
    if (writeFully(file.get(), content) != 0)
        return false;
    return ::ftruncate(file.get(), off_t(content.size())) == 0 && file.close();
}

} // namespace kelvra
