#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

namespace kelvra {

// The file ".worktreeinclude" at a repository's root: the ignored files and folders (local
// environment files and the like) copied from the main checkout into every new worktree. Seeds
// the file, reads and cleans its entries, keeps those that exist and git ignores, and copies
// them. Keeps no state; reports no failure (a problem means fewer entries or copies).
class WorktreeInclude final {
public:
    WorktreeInclude() = delete;

    static constexpr const char* kFileName = ".worktreeinclude";
    static constexpr std::uint64_t kMaxFileBytes = 262144;
    static constexpr std::size_t kMaxEntries = 1000;

    // Listed in every seeded file, whether or not they exist.
    static const std::array<std::string_view, 10>& defaultEnvEntries();

    // Writes the seeded file (header, the default entries, then every other ".env…" name in the
    // root except examples and templates, sorted) when nothing exists at its path.
    static void ensureDefaultFile(const std::string& repoRoot);
    // The cleaned entries of a file's text, in file order, without repeats, at most 1000:
    // comments, negations, globs, absolute paths, ".." and anything inside ".git" are refused.
    static std::vector<std::string> parse(std::string_view text);
    // The entries of the repository's file; empty when it is missing, too large or not UTF-8.
    static std::vector<std::string> entries(const std::string& repoRoot);
    // The entries that exist in the checkout and that git reports as ignored, in the given order.
    static QCoro::Task<std::vector<std::string>> resolveCopyPaths(std::string repoRoot,
                                                                  std::vector<std::string> entries);
    // Copies each path (a file, or a folder with everything in it) from one checkout to the other
    // unless something is already there; returns how many were copied. Blocking.
    static int copy(const std::string& from, const std::string& to, const std::vector<std::string>& paths);
};

} // namespace kelvra
