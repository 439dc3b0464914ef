#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Completion/CompletionItem.h"
#include "Completion/CompletionResult.h"

namespace kelvra {

// Completes the last word of a composer line the way an interactive shell would: builtins and
// executables of the search path where a command name goes, files and folders elsewhere, and the
// files of an "@" mention. Reads the file system, never runs a shell. The executable scan is kept
// for 60 s and folder listings until the folder changes, because completion runs on every edit.
// One shared instance (shared()); tests make their own. Main thread only, no locking.
class CompletionEngine final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t maxItems = 12;
    static constexpr std::chrono::seconds cacheLifetime{60};
    static constexpr std::size_t directoryCacheLimit = 32;

    // Without `searchPaths` the folders of PATH, then the usual system folders and ~/.local/bin,
    // each once, as read now.
    explicit CompletionEngine(std::optional<std::vector<std::string>> searchPaths = std::nullopt,
                              Clock clock = nullptr);

    // Made on first use with the PATH of that moment.
    static CompletionEngine& shared();

    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }

    // Shell completion of the last word of the last line, or none when nothing matches.
    std::optional<CompletionResult> complete(std::string_view line, std::string_view workingDirectory);
    // The files and folders for an "@" word at the end of the line ("../" first while the folder
    // is not the root), or none; none after a package installer, where "@" names scopes and
    // versions. The range includes the "@", the replacements do not.
    std::optional<CompletionResult> atMention(std::string_view line, std::string_view workingDirectory);

    // Byte offset where the last word of a line starts: the first blank not escaped by an odd
    // run of backslashes ends the walk back. Quotes do not count.
    static std::size_t trailingTokenStart(std::string_view row);
    // Whether a command name goes at `tokenStart`: only prefix words (sudo, env, time...) and
    // VAR=value assignments stand between it and the last command separator outside quotes.
    static bool isCommandPosition(std::string_view row, std::size_t tokenStart);
    // A leading "~" or "~user" replaced by that home folder; none for a user the system does
    // not know.
    static std::optional<std::string> expandTilde(std::string_view path);
    // The absolute path a typed path names in `workingDirectory`, with "." and ".." folded and
    // "~" expanded; links are not resolved and nothing else is read.
    static std::string resolveMentionPath(std::string_view path, std::string_view workingDirectory);
    // Whether a path must be quoted to stand as one shell word: any character other than a
    // letter, a number or one of / . _ - + @ % , : (an empty path needs none).
    static bool needsQuoting(std::string_view path);

private:
    struct Entry {
        std::string name;
        std::string folded; // lower-cased, for the fallback match and the order
        bool isDirectory = false;
    };
    struct ModificationTime {
        long long seconds = 0;
        long nanoseconds = 0;
        bool operator==(const ModificationTime&) const = default;
    };
    struct DirectoryListing {
        std::optional<ModificationTime> modified;
        std::vector<Entry> entries;
    };

    std::vector<CompletionItem> commandMatches(std::string_view prefix);
    std::vector<CompletionItem> pathMatches(std::string_view token, std::string_view workingDirectory);
    const std::map<std::string, std::string>& cachedExecutables();
    const std::vector<Entry>* listDirectory(const std::string& path);

    std::vector<std::string> m_searchPaths;
    Clock m_clock;
    std::optional<std::map<std::string, std::string>> m_executableCache;
    std::chrono::steady_clock::time_point m_cacheBuiltAt;
    std::unordered_map<std::string, DirectoryListing> m_directoryCache;
};

} // namespace kelvra
