#include "Git/WorktreeInclude.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "Git/GitRunner.h"
#include "Git/GitText.h"
#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/Utf8.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "# .worktreeinclude — paths copied into new worktrees (seeded by Kelvra).\n"
                                     "# Only entries that exist AND are gitignored are copied. One path per\n"
                                     "# line; globs are not supported. node_modules is intentionally not\n"
                                     "# listed — run your package install in each worktree instead.\n";

// Names of the root that the seeded file lists beyond the defaults: other ".env…" files, but
// not the examples and templates that are meant to be committed.
bool isExtraEnvName(const std::string& name) {
    if (!name.starts_with(".env"))
        return false;
    const auto& defaults = WorktreeInclude::defaultEnvEntries();
    if (std::find(defaults.begin(), defaults.end(), name) != defaults.end())
        return false;
    for (std::string_view suffix : {".example", ".sample", ".template", ".dist"})
        if (name.ends_with(suffix))
            return false;
    return true;
}

bool existsAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The entry, or none when the line is a comment, a pattern or a path outside the checkout.
std::optional<std::string> cleanedEntry(std::string_view line) {
    std::string entry(GitText::trimmedHorizontal(line));
    std::replace(entry.begin(), entry.end(), '\\', '/');
    if (entry.empty() || entry.starts_with('#') || entry.starts_with('!') ||
        entry.find_first_of("*?") != std::string::npos)
        return std::nullopt;
    while (entry.starts_with("./"))
        entry.erase(0, 2);
    while (entry.ends_with('/'))
        entry.pop_back();
    if (entry.empty() || entry.starts_with('/'))
        return std::nullopt;
    const auto pieces = GitText::split(entry, "/", false);
    if (std::find(pieces.begin(), pieces.end(), "..") != pieces.end() || pieces.front() == ".git")
        return std::nullopt;
    return entry;
}

} // namespace

const std::array<std::string_view, 10>& WorktreeInclude::defaultEnvEntries() {
    static constexpr std::array<std::string_view, 10> entries{
        ".env",      ".env.local",      ".env.development", ".env.development.local", ".env.test",
        ".env.test.local", ".env.production", ".env.production.local", ".env.staging", ".env.staging.local"};
    return entries;
}

void WorktreeInclude::ensureDefaultFile(const std::string& repoRoot) {
    const fs::path file = fs::path(repoRoot) / kFileName;
    if (existsAt(file))
        return;
    std::vector<std::string> extra;
    std::error_code error;
    for (fs::directory_iterator it(repoRoot, error), end; !error && it != end; it.increment(error))
        if (std::string name = it->path().filename().string(); isExtraEnvName(name))
            extra.push_back(std::move(name));
    std::sort(extra.begin(), extra.end());

    std::string text(kHeader);
    for (std::string_view entry : defaultEnvEntries())
        text.append(entry).push_back('\n');
    for (const std::string& entry : extra)
        text.append(entry).push_back('\n');
    try {
        DataPaths::writeAtomically(text, file);
    } catch (const FileError&) {
        // Without the file the worktree simply gets no copies.
    }
}

std::vector<std::string> WorktreeInclude::parse(std::string_view text) {
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (std::string_view line : GitText::split(text, "\n", true)) {
        if (result.size() >= kMaxEntries)
            break;
        if (auto entry = cleanedEntry(line); entry && seen.insert(*entry).second)
            result.push_back(std::move(*entry));
    }
    return result;
}

std::vector<std::string> WorktreeInclude::entries(const std::string& repoRoot) {
    const auto bytes = DataPaths::readBounded(fs::path(repoRoot) / kFileName, kMaxFileBytes);
    if (!bytes || !isValidUtf8(*bytes))
        return {};
    return parse(*bytes);
}

QCoro::Task<std::vector<std::string>> WorktreeInclude::resolveCopyPaths(std::string repoRoot,
                                                                        std::vector<std::string> entries) {
    std::vector<std::string> present;
    for (std::string& entry : entries) {
        std::error_code error;
        // Symbolic links are followed: a dangling one has nothing to copy.
        if (fs::exists(fs::path(repoRoot) / entry, error))
            present.push_back(std::move(entry));
    }
    if (present.empty())
        co_return present;

    std::vector<std::string> arguments{"check-ignore", "--"};
    arguments.insert(arguments.end(), present.begin(), present.end());
    // git exits with 1 when nothing is ignored; only the listed paths matter.
    auto run = GitRunner::git(std::move(arguments), repoRoot);
    const GitRunner::Output output = co_await run;
    std::set<std::string_view> ignored;
    for (std::string_view line : GitText::split(output.standardOutput, "\n", false))
        ignored.insert(GitText::trimmedHorizontal(line));
    std::erase_if(present, [&](const std::string& entry) { return !ignored.contains(entry); });
    co_return present;
}

int WorktreeInclude::copy(const std::string& from, const std::string& to, const std::vector<std::string>& paths) {
    int copied = 0;
    for (const std::string& path : paths) {
        const fs::path target = fs::path(to) / path;
        if (existsAt(target))
            continue;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (error)
            continue;
        fs::copy(fs::path(from) / path, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error)
            ++copied;
    }
    return copied;
}

} // namespace kelvra
