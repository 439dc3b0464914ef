#include "Race/RaceGit.h"

#include <vector>

#include "Git/GitRunner.h"
#include "Git/GitText.h"

namespace kelvra {

namespace {

// Trimmed standard error, else trimmed standard output, else the fallback.
std::string failureMessage(const GitRunner::Output& output, const char* fallback) {
    for (const std::string* text : {&output.standardError, &output.standardOutput})
        if (const auto trimmed = GitText::trimmed(*text); !trimmed.empty())
            return std::string(trimmed);
    return fallback;
}

} // namespace

QCoro::Task<void> RaceGit::addWorktree(std::string repoRoot, std::string path, std::string branch, std::string at) {
    // "--" keeps a path or commit that begins with "-" from reading as an option.
    auto run = GitRunner::git({"worktree", "add", "--no-track", "-b", branch, "--", path, at}, repoRoot);
    const GitRunner::Output output = co_await run;
    if (!output.succeeded())
        throw Failure(failureMessage(output, "git worktree add failed"));
}

} // namespace kelvra
