#pragma once

#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace kelvra {

struct AppSettings;

// Writes a commit message for the uncommitted changes of one repository with the configured
// language model: gathers what git tells of the changes (read-only commands, one after another),
// asks for one completion, and strips the fences and quotes models wrap messages in. Stateless;
// several generations may run at once. The review model's draft and the commit sheet call it.
class CommitMessageGenerator final {
public:
    CommitMessageGenerator() = delete;

    // What git tells of the changes.
    struct Context {
        // The diff against HEAD; without one, the staged and then the unstaged diff.
        std::string trackedDiff;
        // Every untracked path git does not ignore, in git's order.
        std::vector<std::string> untrackedPaths;
        // Previews of the first eight untracked files; empty ones are left out, so entries are
        // not aligned with the paths.
        std::vector<std::string> untrackedDiffs;
        // The subjects of the twelve newest commits.
        std::vector<std::string> recentSubjects;
        // The short status, only when there is neither a tracked diff nor an untracked path.
        std::string statusFallback;

        bool operator==(const Context&) const = default;
    };

    static constexpr std::size_t kTrackedDiffCharacters = 16000;
    static constexpr std::size_t kPreviewedFiles = 8;
    static constexpr std::size_t kPreviewCharacters = 1200;
    static constexpr std::size_t kPreviewsCharacters = 4000;
    static constexpr int kRecentSubjects = 12;

    // The cleaned message, never empty. Throws ProviderError::notConfigured before any git
    // command when neither the settings nor the environment give a provider; the provider's
    // failures pass through unchanged; an empty answer is badResponse("Empty model response").
    static QCoro::Task<std::string> generate(std::string repoPath, std::string draft, AppSettings settings);

    // Never fails: a git command that fails leaves its piece empty.
    static QCoro::Task<Context> gatherContext(std::string repoPath);

    static std::string systemInstruction(const std::string& draft);
    static std::string buildUserPrompt(const std::string& draft, const Context& context);
    static std::string untrackedSection(const std::vector<std::string>& paths, const std::vector<std::string>& diffs);
    // The answer without surrounding blanks, code fence and double quotes; may be empty.
    static std::string cleaned(const std::string& answer);
};

} // namespace kelvra
