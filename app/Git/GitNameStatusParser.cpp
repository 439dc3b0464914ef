#include "Git/GitNameStatusParser.h"

#include "Git/GitText.h"

namespace kelvra::GitNameStatusParser {

std::vector<GitCommitFile> parse(std::string_view text) {
    std::vector<GitCommitFile> files;
    for (const auto line : GitText::split(text, "\n", false)) {
        const auto pieces = GitText::split(line, "\t", true);
        if (pieces.size() < 2 || pieces[0].empty())
            continue;
        const char letter = pieces[0][0];
        const auto path = [&](std::size_t i) { return GitText::unquotedPath(pieces[i]); };
        if (letter == 'A') {
            files.push_back({path(1), GitFileStatus::added()});
        } else if (letter == 'D') {
            files.push_back({path(1), GitFileStatus::deleted()});
        } else if ((letter == 'R' || letter == 'C') && pieces.size() >= 3) {
            files.push_back(
                {path(2), letter == 'R' ? GitFileStatus::renamed(path(1)) : GitFileStatus::copied(path(1))});
        } else {
            files.push_back({path(1), GitFileStatus::modified()});
        }
    }
    return files;
}

} // namespace kelvra::GitNameStatusParser
