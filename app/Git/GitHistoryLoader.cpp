#include "Git/GitHistoryLoader.h"

#include "Git/GitLogParser.h"
#include "Git/GitNameStatusParser.h"
#include "Git/GitRunner.h"
#include "Git/GitText.h"

namespace kelvra::GitHistoryLoader {

History load(const std::string& repo) {
    const auto window = std::to_string(kWindow + 1);
    // Short decorations whatever log.decorate says: the parser tells local branches from remote
    // ones by their short names.
    const auto log = GitRunner::gitBlocking(
        {"log", "--format=%H%x1f%an%x1f%at%x1f%P%x1f%D%x1f%s%x1e", "--decorate=short", "--topo-order", "-n",
         window, "HEAD"},
        repo);
    const auto unpushed = GitRunner::gitBlocking({"rev-list", "@{upstream}..HEAD", "-n", window}, repo);

    History history;
    if (log.succeeded())
        history.commits = GitLogParser::parse(log.standardOutput);
    history.hasMoreCommits = history.commits.size() > kWindow;
    if (history.hasMoreCommits)
        history.commits.resize(kWindow);

    if (unpushed.succeeded()) {
        std::set<std::string> shas;
        for (const auto line : GitText::split(unpushed.standardOutput, "\n", false))
            shas.emplace(GitText::trimmedHorizontal(line));
        history.unpushedSHAs = std::move(shas);
    }
    return history;
}

std::vector<GitCommitFile> loadCommitFiles(const std::string& repo, const std::string& sha) {
    const auto output =
        GitRunner::gitBlocking({"show", "--name-status", "--format=", "--end-of-options", sha}, repo);
    if (!output.succeeded())
        return {};
    return GitNameStatusParser::parse(output.standardOutput);
}

} // namespace kelvra::GitHistoryLoader
