#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra::memory {

// The naming layer shared by the memory tool and the application: slugs for note and agent
// folder names, the repository search, the store's place inside a repository and the key under
// which a repository's session journals are filed. Both programs must compute these with this
// one code, since the folder names are the whole contract between them. Stateless.
class MemoryPaths final {
public:
    MemoryPaths() = delete;

    // The memory store of a repository, relative to its root.
    static constexpr const char* repoRelativeMemoryPath = ".kelvra/memory";
    static constexpr std::size_t maxSlugLength = 64;

    // Lower-case ASCII letters and digits joined by single dashes, at most 64 characters; none
    // when the text holds no ASCII letter or digit after full Unicode lower-casing.
    static std::optional<std::string> slug(std::string_view text);
    // Whether the text itself, unconverted, is acceptable as a note name.
    static bool isValidSlug(std::string_view text);

    // The nearest folder at or above `folder` (at most 64 folders examined) holding ".git".
    static std::optional<std::filesystem::path> findRepoRoot(const std::filesystem::path& folder);
    static std::optional<std::filesystem::path> repoMemoryRoot(const std::filesystem::path& folder);

    // "<slug of the folder name, or repo>-<first 4 bytes of SHA-256 of the standardized path>"
    // (core/StandardizedPath.h).
    static std::string repoKey(std::string_view repoRootPath);
};

} // namespace kelvra::memory
