#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvra {

struct LineCounts {
    std::int64_t additions = 0;
    std::int64_t deletions = 0;

    bool operator==(const LineCounts&) const = default;
};

using NumstatMap = std::unordered_map<std::string, LineCounts>;

namespace GitNumstatParser {

// "git diff --numstat" output into a map from path to line counts. Binary files ("-") count 0;
// a renamed file stays under git's arrow notation; a later line for a path replaces an earlier
// one. Names git C-quoted are unquoted.
NumstatMap parse(std::string_view text);

} // namespace GitNumstatParser
} // namespace kelvra
