#include "Git/GitStatusParser.h"

#include "Git/PorcelainRecords.h"

namespace kelvra::GitStatusParser {

std::vector<Entry> parse(std::string_view porcelainZ) {
    std::vector<Entry> entries;
    PorcelainRecords records(porcelainZ);
    while (const auto record = records.next()) {
        const char x = record->x, y = record->y;
        const auto either = [&](char c) { return x == c || y == c; };
        GitFileStatus status;
        if (either('?')) {
            status = GitFileStatus::untracked();
        } else if (either('U') || (x == 'A' && y == 'A') || (x == 'D' && y == 'D')) {
            status = GitFileStatus::conflicted();
        } else if (either('R') || either('C')) {
            // The rename and copy pieces were consumed by the walk whichever rule applies; the
            // rename rule comes first when both letters appear.
            std::string oldPath(record->oldPath.value_or(std::string_view()));
            status = either('R') ? GitFileStatus::renamed(std::move(oldPath))
                                 : GitFileStatus::copied(std::move(oldPath));
        } else if (either('A')) {
            status = GitFileStatus::added();
        } else if (either('D')) {
            status = GitFileStatus::deleted();
        } else {
            status = GitFileStatus::modified();
        }
        entries.push_back({std::string(record->path), std::move(status)});
    }
    return entries;
}

} // namespace kelvra::GitStatusParser
