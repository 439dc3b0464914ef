#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Git/GitFileStatus.h"

namespace kelvra {

enum class DiffLineType { context, add, deleted };

// One line of a hunk, without its marker character.
struct DiffLine {
    DiffLineType type = DiffLineType::context;
    std::optional<std::int64_t> oldLineNumber; // absent for added lines
    std::optional<std::int64_t> newLineNumber; // absent for deleted lines
    std::string text;
    bool noTrailingNewline = false;

    bool operator==(const DiffLine&) const = default;
};

// One hunk; the counts are those of its header, never checked against the lines.
struct DiffHunk {
    std::int64_t oldStart = 0;
    std::int64_t oldCount = 0;
    std::int64_t newStart = 0;
    std::int64_t newCount = 0;
    std::string header;
    std::vector<DiffLine> lines;

    bool operator==(const DiffHunk&) const = default;
};

// The diff of one file, identified by its path (after the change, relative to the repository
// root). Views treat isLarge files (more than 5000 changed lines) specially; the hunks are all kept.
struct FileDiff {
    static constexpr std::int64_t kLargeLineCount = 5000;

    std::string path;
    GitFileStatus status;
    std::vector<DiffHunk> hunks;
    bool isBinary = false;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    bool isLarge = false;

    bool operator==(const FileDiff&) const = default;
};

} // namespace kelvra
