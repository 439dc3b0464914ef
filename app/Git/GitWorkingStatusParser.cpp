#include "Git/GitWorkingStatusParser.h"

#include "Git/PorcelainRecords.h"

namespace kelvra::GitWorkingStatusParser {

std::vector<GitWorkingEntry> parse(std::string_view porcelainZ) {
    std::vector<GitWorkingEntry> entries;
    PorcelainRecords records(porcelainZ);
    while (const auto record = records.next()) {
        GitWorkingEntry entry{std::string(record->path), record->x, record->y, std::nullopt};
        if (record->oldPath)
            entry.oldPath = std::string(*record->oldPath);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace kelvra::GitWorkingStatusParser
