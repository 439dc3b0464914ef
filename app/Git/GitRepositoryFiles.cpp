#include "Git/GitRepositoryFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "Git/GitText.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kSmallFileBytes = 64 * 1024; // HEAD, "gitdir:" files, commondir, loose refs
constexpr std::uint64_t kConfigBytes = 1 << 20;
constexpr std::uint64_t kPackedRefsBytes = 64 << 20;
constexpr std::string_view kHeadsPrefix = "refs/heads/";

// Variables that move git's search, its folders, its configuration or the refs it reads.
constexpr const char* kSteeringVariables[] = {
    "GIT_DIR",           "GIT_WORK_TREE", "GIT_COMMON_DIR",        "GIT_CEILING_DIRECTORIES",
    "GIT_DISCOVERY_ACROSS_FILESYSTEM", "GIT_NAMESPACE", "GIT_OBJECT_DIRECTORY", "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT"};

bool steered() {
    return std::any_of(std::begin(kSteeringVariables), std::end(kSteeringVariables), [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    });
}

fs::file_type typeAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// A file's text; empty when it does not exist, none when it exists but cannot be read whole.
std::optional<std::string> optionalFile(const fs::path& file, std::uint64_t maxBytes) {
    if (typeAt(file) == fs::file_type::not_found)
        return std::string();
    return DataPaths::readBounded(file, maxBytes);
}

std::string_view firstLine(std::string_view text) { return GitText::trimmed(text.substr(0, text.find('\n'))); }

bool isObjectId(std::string_view text) {
    return (text.size() == 40 || text.size() == 64) &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// git refuses repositories of other users unless configured to trust them: let git decide those.
bool ownedByUser(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

// Whether a folder is itself a git folder (a bare repository, or the inside of a ".git").
bool looksLikeGitDirectory(const fs::path& folder) {
    return typeAt(folder / "HEAD") != fs::file_type::not_found && typeAt(folder / "objects") == fs::file_type::directory;
}

// A path a git file names, taken from `base` when relative, as a real path.
std::optional<fs::path> namedPath(std::string_view text, const fs::path& base) {
    if (text.empty())
        return std::nullopt;
    fs::path named(text);
    if (named.is_relative())
        named = base / named;
    std::error_code error;
    fs::path real = fs::canonical(named, error);
    if (error)
        return std::nullopt;
    return real;
}

// The shared folder of a work tree's git folder, when both pass git's own test of a git folder.
std::optional<fs::path> commonDirectoryOf(const fs::path& gitDirectory) {
    const auto named = optionalFile(gitDirectory / "commondir", kSmallFileBytes);
    if (!named)
        return std::nullopt;
    fs::path common = gitDirectory;
    if (!named->empty()) {
        const auto resolved = namedPath(firstLine(*named), gitDirectory);
        if (!resolved)
            return std::nullopt;
        common = *resolved;
    }
    if (typeAt(gitDirectory / "HEAD") != fs::file_type::regular ||
        typeAt(common / "objects") != fs::file_type::directory || typeAt(common / "refs") != fs::file_type::directory ||
        !ownedByUser(common))
        return std::nullopt;
    return common;
}

bool isFalse(std::string_view value) { return value == "false" || value == "no" || value == "off" || value == "0"; }

// Whether the repository's configuration leaves the work tree where the ".git" is: no bare
// repository, no other work tree, no per-worktree or included files that could say either,
// and refs in files.
bool plainConfiguration(const fs::path& commonDirectory) {
    auto text = optionalFile(commonDirectory / "config", kConfigBytes);
    if (!text)
        return false;
    std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view word : {"worktree", "include", "refstorage"})
        if (text->find(word) != std::string::npos)
            return false;
    for (std::string_view line : GitText::split(*text, "\n", false)) {
        line = line.substr(0, line.find_first_of("#;"));
        const std::size_t equals = line.find('=');
        if (GitText::trimmed(line.substr(0, equals)) != "bare")
            continue;
        if (equals == std::string_view::npos || !isFalse(GitText::trimmed(line.substr(equals + 1))))
            return false;
    }
    return true;
}

// Every "<id> <ref>" line of packed-refs, for `visit`; false when the file cannot be read.
template <typename Visit> bool forEachPackedRef(const fs::path& commonDirectory, Visit visit) {
    const auto text = optionalFile(commonDirectory / "packed-refs", kPackedRefsBytes);
    if (!text)
        return false;
    for (std::string_view line : GitText::split(*text, "\n", false)) {
        const std::size_t space = line.find(' ');
        if (line.starts_with('#') || line.starts_with('^') || space == std::string_view::npos)
            continue;
        visit(line.substr(0, space), GitText::trimmed(line.substr(space + 1)));
    }
    return true;
}

} // namespace

std::optional<GitRepositoryFiles::Repository> GitRepositoryFiles::find(const fs::path& directory) {
    if (steered())
        return std::nullopt;
    std::error_code error;
    fs::path current = fs::canonical(directory, error);
    struct stat start {};
    if (error || ::stat(current.c_str(), &start) != 0 || !S_ISDIR(start.st_mode))
        return std::nullopt;
    for (;;) {
        struct stat here {};
        // git stops at a file system boundary unless told otherwise.
        if (::stat(current.c_str(), &here) != 0 || here.st_dev != start.st_dev)
            return std::nullopt;
        const fs::path dotGit = current / ".git";
        std::optional<fs::path> gitDirectory;
        switch (typeAt(dotGit)) {
        case fs::file_type::directory:
            gitDirectory = dotGit;
            break;
        case fs::file_type::regular: {
            const auto text = DataPaths::readBounded(dotGit, kSmallFileBytes);
            const std::string_view line = text ? firstLine(*text) : std::string_view();
            if (!line.starts_with("gitdir:"))
                return std::nullopt;
            gitDirectory = namedPath(GitText::trimmed(line.substr(7)), current);
            if (!gitDirectory)
                return std::nullopt;
            break;
        }
        case fs::file_type::not_found:
            if (looksLikeGitDirectory(current))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        if (gitDirectory) {
            const auto common = commonDirectoryOf(*gitDirectory);
            if (!common || !ownedByUser(current) || !ownedByUser(dotGit) || !ownedByUser(*gitDirectory) ||
                !plainConfiguration(*common))
                return std::nullopt;
            return Repository{current, *gitDirectory, *common};
        }
        if (!current.has_relative_path())
            return std::nullopt;
        current = current.parent_path();
    }
}

std::optional<std::string> GitRepositoryFiles::headCommit(const Repository& repository) {
    const auto head = DataPaths::readBounded(repository.gitDirectory / "HEAD", kSmallFileBytes);
    if (!head)
        return std::nullopt;
    const std::string_view line = firstLine(*head);
    if (isObjectId(line))
        return std::string(line);
    if (!line.starts_with("ref: "))
        return std::nullopt;
    const std::string_view ref = GitText::trimmed(line.substr(5));
    if (!ref.starts_with(kHeadsPrefix) || ref.find("..") != std::string_view::npos ||
        ref.find("/.") != std::string_view::npos)
        return std::nullopt;

    const fs::path loose = repository.commonDirectory / ref;
    switch (typeAt(loose)) {
    case fs::file_type::regular: {
        const auto text = DataPaths::readBounded(loose, kSmallFileBytes);
        if (!text || !isObjectId(firstLine(*text)))
            return std::nullopt;
        return std::string(firstLine(*text));
    }
    case fs::file_type::not_found: {
        std::optional<std::string> packed;
        forEachPackedRef(repository.commonDirectory, [&](std::string_view id, std::string_view name) {
            if (name == ref && isObjectId(id))
                packed = std::string(id);
        });
        return packed;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::set<std::string>> GitRepositoryFiles::branchesUnder(const Repository& repository,
                                                                        std::string_view prefix) {
    const fs::path heads = repository.commonDirectory / "refs" / "heads";
    const fs::path folder = heads / prefix;
    std::set<std::string> branches;
    switch (typeAt(folder)) {
    case fs::file_type::not_found:
        break;
    case fs::file_type::directory: {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::file_type type = it->symlink_status(error).type();
            if (type == fs::file_type::directory)
                continue;
            std::string name = it->path().lexically_relative(heads).generic_string();
            // A ref being written sits beside its lock file for a moment.
            if (type != fs::file_type::regular || name.ends_with(".lock"))
                continue;
            branches.insert(std::move(name));
        }
        if (error)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    const std::string packedPrefix = std::string(kHeadsPrefix) + std::string(prefix);
    const bool read = forEachPackedRef(repository.commonDirectory, [&](std::string_view, std::string_view name) {
        if (name.starts_with(packedPrefix))
            branches.emplace(name.substr(kHeadsPrefix.size()));
    });
    if (!read)
        return std::nullopt;
    return branches;
}

} // namespace kelvra
