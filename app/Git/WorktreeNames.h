#pragma once

#include <string>

namespace kelvra::WorktreeNames {

// One word ready to stand as exactly one argument of a POSIX shell command line: a word of only
// letters, numbers (by their Unicode properties), "-", "_", "." and "/" stays bare; anything else,
// the empty word too, goes in single quotes. A leading "~" is therefore never expanded.
std::string shellQuote(const std::string& word);

} // namespace kelvra::WorktreeNames
