#include "Terminal/GitInfo.h"

#include "Git/GitRunner.h"

#include <filesystem>
#include <system_error>

namespace kelvra {

namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::optional<std::string> GitInfo::runGit(const std::vector<std::string>& arguments, const std::string& directory) {
    std::error_code error;
    if (directory.empty() || !std::filesystem::exists(directory, error))
        return std::nullopt;

    GitRunner::Request request;
    request.executable = GitRunner::kGitExecutable;
    request.arguments = arguments;
    request.directory = directory;
    request.timeout = kTimeout;
    const GitRunner::Output output = GitRunner::runBlocking(request);
    if (!output.succeeded())
        return std::nullopt;

    const std::string& text = output.standardOutput;
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    return text.substr(begin, end - begin);
}

std::optional<std::string> GitInfo::repositoryRoot(const std::string& directory) {
    return runGit({"rev-parse", "--show-toplevel"}, directory);
}

std::optional<std::string> GitInfo::currentBranch(const std::string& directory) {
    return runGit({"rev-parse", "--abbrev-ref", "HEAD"}, directory);
}

std::vector<std::string> GitInfo::localBranches(const std::string& directory) {
    std::vector<std::string> branches;
    const auto text = runGit({"branch", "--format=%(refname:short)"}, directory);
    if (!text)
        return branches;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t end = std::min(text->find('\n', start), text->size());
        if (end > start)
            branches.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return branches;
}

} // namespace kelvra
