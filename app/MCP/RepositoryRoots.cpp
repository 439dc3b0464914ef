#include "MCP/RepositoryRoots.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/StandardizedPath.h"

namespace kelvra {
namespace {

// What can change the answer of a folder or of those below it: an entry made, removed or renamed
// in it (its .git, or the next folder or link on the way down). Changes inside files do not.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// The length of the parent of the absolute standardised folder `path.substr(0, length)`.
std::size_t parentLength(std::string_view path, std::size_t length) {
    const std::size_t slash = path.substr(0, length).rfind('/');
    return slash == 0 || slash == std::string_view::npos ? 1 : slash;
}

bool isAtOrBelow(std::string_view key, std::string_view path) {
    return key.starts_with(path) && (key.size() == path.size() || path == "/" || key[path.size()] == '/');
}

// Erases the entries of `map` (sorted by path) at or below `path`, handing each to `each` first.
// Keys below "/a/b" sort after "/a/b" but may come after siblings such as "/a/b-c".
template <class Map, class Each> void eraseAtOrBelow(Map& map, const std::string& path, Each each) {
    for (auto it = map.lower_bound(path); it != map.end() && it->first.starts_with(path);) {
        if (!isAtOrBelow(it->first, path)) {
            ++it;
            continue;
        }
        each(*it);
        it = map.erase(it);
    }
}

} // namespace

RepositoryRoots::RepositoryRoots(Memory memory) {
    if (memory == Memory::watched)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

RepositoryRoots::~RepositoryRoots() {
    if (m_inotify >= 0)
        ::close(m_inotify);
}

std::optional<std::string> RepositoryRoots::rootOf(const std::string& path) {
    applyChanges();
    auto root = walk(path);
    endQuestion();
    return root;
}

std::vector<std::string> RepositoryRoots::rootsOf(const std::vector<std::string>& paths) {
    applyChanges();
    std::vector<std::string> roots;
    for (const std::string& path : paths) {
        if (auto root = walk(path))
            roots.push_back(std::move(*root));
    }
    endQuestion();
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

std::optional<std::string> RepositoryRoots::walk(const std::string& path) {
    std::error_code error;
    const std::string folder = standardizedPath(path.starts_with('/') ? path : std::filesystem::absolute(path, error).string());
    if (error || folder.empty())
        return std::nullopt;
    if (const auto known = m_answers.find(folder); known != m_answers.end())
        return known->second;
    struct stat entry {};
    if (::stat(folder.c_str(), &entry) != 0)
        return std::nullopt;
    std::size_t length = S_ISDIR(entry.st_mode) ? folder.size() : parentLength(folder, folder.size());
    // Watched before the probes: a .git made while they run is then one change read next time.
    if (m_inotify >= 0)
        watch(std::string_view(folder).substr(0, length));

    // The walked folders are prefixes of `folder`: their lengths are enough.
    std::vector<std::size_t> walked;
    std::optional<std::string> root;
    for (;;) {
        const std::string_view current(folder.data(), length);
        if (const auto known = m_answers.find(current); known != m_answers.end()) {
            root = known->second;
            break;
        }
        walked.push_back(length);
        if (holdsGit(current)) {
            root = std::string(current);
            break;
        }
        if (length == 1)
            break; // the file system's root
        length = parentLength(folder, length);
    }
    for (const std::size_t each : walked)
        m_answers.emplace(folder.substr(0, each), root);
    if (!S_ISDIR(entry.st_mode))
        m_answers.emplace(folder, root);
    return root;
}

// One system call, without the allocations of std::filesystem paths.
bool RepositoryRoots::holdsGit(std::string_view folder) {
    m_probe.assign(folder);
    if (m_probe.back() != '/')
        m_probe += '/';
    m_probe += ".git";
    struct stat entry {};
    return ::lstat(m_probe.c_str(), &entry) == 0;
}

void RepositoryRoots::watch(std::string_view folder) {
    std::size_t length = folder.size();
    for (;;) {
        const std::string_view current = folder.substr(0, length);
        // Every folder above a watched one is watched.
        if (m_watches.find(current) != m_watches.end())
            return;
        std::string path(current);
        const int wd = ::inotify_add_watch(m_inotify, path.c_str(), kWatchMask);
        if (wd < 0) {
            m_unwatched = true;
            return;
        }
        m_folders[wd].push_back(path);
        m_watches.emplace(std::move(path), wd);
        if (length == 1)
            return;
        length = parentLength(folder, length);
    }
}

void RepositoryRoots::applyChanges() {
    if (m_inotify < 0)
        return;
    alignas(inotify_event) char buffer[64 * 1024];
    std::string changed;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (const char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                forgetAll(); // changes were lost
                continue;
            }
            const auto folders = m_folders.find(event->wd);
            if (folders == m_folders.end())
                continue;
            // A folder that is gone (or whose file system was unmounted) may come back as another.
            if (event->mask & (IN_IGNORED | IN_UNMOUNT)) {
                const std::vector<std::string> gone = std::move(folders->second);
                m_folders.erase(folders);
                for (const std::string& each : gone) {
                    m_watches.erase(each);
                    forget(each, true);
                }
                continue;
            }
            const std::string_view name(event->name);
            const bool git = name == ".git";
            // One folder may be watched under several paths (through a link); forgetting the
            // watches below one of them may change that list.
            const std::vector<std::string> paths = folders->second;
            for (const std::string& path : paths) {
                changed = path;
                if (!git) {
                    if (changed != "/")
                        changed += '/';
                    changed += name;
                }
                // A .git made or removed changes the answers of its folder and below; any other
                // entry may be a folder or link on the way down, now another or gone.
                forget(changed, !git);
            }
        }
    }
}

void RepositoryRoots::forget(const std::string& path, bool watches) {
    eraseAtOrBelow(m_answers, path, [](const auto&) {});
    if (!watches)
        return;
    eraseAtOrBelow(m_watches, path, [this](const auto& entry) {
        const auto folders = m_folders.find(entry.second);
        if (folders == m_folders.end())
            return;
        auto& paths = folders->second;
        paths.erase(std::remove(paths.begin(), paths.end(), entry.first), paths.end());
        if (paths.empty()) {
            ::inotify_rm_watch(m_inotify, entry.second);
            m_folders.erase(folders);
        }
    });
}

void RepositoryRoots::forgetAll() {
    m_answers.clear();
    for (const auto& [wd, paths] : m_folders)
        ::inotify_rm_watch(m_inotify, wd);
    m_folders.clear();
    m_watches.clear();
}

void RepositoryRoots::endQuestion() {
    if (m_inotify < 0) {
        m_answers.clear();
        return;
    }
    if (m_unwatched) {
        forgetAll();
        m_unwatched = false;
    }
}

} // namespace kelvra
