#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Git/GitFileStatus.h"

namespace kelvra::GitStatusParser {

struct Entry {
    std::string path;
    GitFileStatus status;

    bool operator==(const Entry&) const = default;
};

// "git status --porcelain -z" output into path and change kind, in record order. Pure; records
// it cannot use are skipped.
std::vector<Entry> parse(std::string_view porcelainZ);

} // namespace kelvra::GitStatusParser
