#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvra {

// The repository root of folders: the nearest folder at or above a path holding an entry named
// ".git" (a folder, or the file of a linked worktree or a submodule), as an absolute standardised
// path; none when nothing exists at the path or no folder up to the file system's root holds one.
// A file starts the walk at its folder. Paths are standardised, not resolved: a walk climbs a
// link's own path.
//
// Paths of one workspace share their folders, so each folder a walk passes keeps its answer and
// the next walk through it stops there. `oneQuestion` keeps answers for one call only: a folder can
// gain or lose its .git at any moment. `watched` keeps them between calls, with an inotify watch on
// every folder they rest on and on the folders above: each call first reads what changed and
// forgets the answers a change touches (a .git made or removed, a folder or link on the way
// renamed, made or removed), which spares the thousand probes of a warm question. Where the
// kernel refuses a watch, that call's answers are not kept. Mounts made over a folder are not
// seen. Main thread only; the application model owns the watched one.
class RepositoryRoots final {
public:
    enum class Memory { oneQuestion, watched };

    explicit RepositoryRoots(Memory memory = Memory::oneQuestion);
    ~RepositoryRoots();
    RepositoryRoots(const RepositoryRoots&) = delete;
    RepositoryRoots& operator=(const RepositoryRoots&) = delete;

    std::optional<std::string> rootOf(const std::string& path);
    // The distinct roots of `paths`, sorted ascending.
    std::vector<std::string> rootsOf(const std::vector<std::string>& paths);

private:
    std::optional<std::string> walk(const std::string& path);
    bool holdsGit(std::string_view folder);
    // Watches `folder` and every folder above it not watched yet.
    void watch(std::string_view folder);
    void applyChanges();
    // Forgets the answers for `path` and below, and with `watches` the watches of those folders:
    // they may now name other folders.
    void forget(const std::string& path, bool watches);
    void forgetAll();
    void endQuestion();

    int m_inotify = -1;
    bool m_unwatched = false; // a watch was refused during this question
    std::map<std::string, std::optional<std::string>, std::less<>> m_answers;
    std::map<std::string, int, std::less<>> m_watches;
    std::unordered_map<int, std::vector<std::string>> m_folders; // of each watch
    std::string m_probe;
};

} // namespace kelvra
