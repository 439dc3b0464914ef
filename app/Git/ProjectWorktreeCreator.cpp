#include "Git/ProjectWorktreeCreator.h"

#include <filesystem>
#include <system_error>

#include "Git/GitRunner.h"
#include "Git/GitText.h"
#include "core/DataPaths.h"
#include "core/FileError.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

// git's own limit would be far lower in practice; a bigger file is left alone rather than read
// in part and written back short.
constexpr std::uint64_t kMaxExcludeBytes = 16 * 1024 * 1024;

bool namesWorktreeFolder(std::string_view text) {
    for (std::string_view line : GitText::split(text, "\n", false))
        if (const auto trimmed = GitText::trimmedHorizontal(line); trimmed == ".worktree/" || trimmed == ".worktree")
            return true;
    return false;
}

} // namespace

QCoro::Task<void> ProjectWorktreeCreator::ensureExcluded(std::string repoRoot) {
    auto run = GitRunner::git({"rev-parse", "--git-common-dir"}, repoRoot);
    const GitRunner::Output output = co_await run;
    const std::string_view answer = GitText::trimmed(output.standardOutput);
    if (!output.succeeded() || answer.empty())
        co_return;
    const fs::path commonDirectory(answer);
    ensureExcludedIn(commonDirectory.is_relative() ? fs::path(repoRoot) / commonDirectory : commonDirectory);
}

void ProjectWorktreeCreator::ensureExcludedIn(const fs::path& commonDirectory) {
    const fs::path file = commonDirectory / "info" / "exclude";
    std::string text;
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error))) {
        // An existing file that cannot be read is not replaced by one holding only our line.
        auto bytes = DataPaths::readBounded(file, kMaxExcludeBytes);
        if (!bytes)
            return;
        text = std::move(*bytes);
    }
    if (namesWorktreeFolder(text))
        return;
    fs::create_directories(file.parent_path(), error);
    if (!text.empty() && !text.ends_with('\n'))
        text.push_back('\n');
    text.append(kExcludeLine).push_back('\n');
    try {
        DataPaths::writeAtomically(text, file);
    } catch (const FileError&) {
        // git keeps showing the folder; nothing else depends on it.
    }
}

} // namespace kelvra
