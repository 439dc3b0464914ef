#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Git/DiffText.h"
#include "Git/GitFileStatus.h"

namespace kelvra {

enum class DiffLineType : std::uint8_t { context, add, deleted };

// One line of a hunk, without its marker character. Kept compact (the numbers' presence rides
// in the padding) because a large diff holds millions of them.
class DiffLine final {
public:
    DiffLine() = default;
    DiffLine(DiffLineType type, std::optional<std::int64_t> oldLineNumber,
             std::optional<std::int64_t> newLineNumber, DiffText text, bool noTrailingNewline = false)
        : m_oldLineNumber(oldLineNumber.value_or(0)), m_newLineNumber(newLineNumber.value_or(0)),
          m_text(std::move(text)), m_type(type), m_noTrailingNewline(noTrailingNewline),
          m_hasOldLineNumber(oldLineNumber.has_value()), m_hasNewLineNumber(newLineNumber.has_value()) {}

    DiffLineType type() const { return m_type; }
    // Absent for added lines.
    std::optional<std::int64_t> oldLineNumber() const {
        return m_hasOldLineNumber ? std::optional<std::int64_t>(m_oldLineNumber) : std::nullopt;
    }
    // Absent for deleted lines.
    std::optional<std::int64_t> newLineNumber() const {
        return m_hasNewLineNumber ? std::optional<std::int64_t>(m_newLineNumber) : std::nullopt;
    }
    const DiffText& text() const { return m_text; }
    // The diff said that this line has no line break at the end of its file.
    bool noTrailingNewline() const { return m_noTrailingNewline; }
    void setNoTrailingNewline(bool value) { m_noTrailingNewline = value; }

    bool operator==(const DiffLine& other) const {
        return m_type == other.m_type && oldLineNumber() == other.oldLineNumber() &&
               newLineNumber() == other.newLineNumber() && m_text == other.m_text &&
               m_noTrailingNewline == other.m_noTrailingNewline;
    }

private:
    std::int64_t m_oldLineNumber = 0;
    std::int64_t m_newLineNumber = 0;
    DiffText m_text;
    DiffLineType m_type = DiffLineType::context;
    bool m_noTrailingNewline = false;
    bool m_hasOldLineNumber = false;
    bool m_hasNewLineNumber = false;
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
