#pragma once

#include <optional>
#include <string_view>

namespace kelvra {

// Walks the NUL-ended records of "git status --porcelain -z": two status letters, a space and a
// path, where a rename or copy is followed by a piece of its own holding the old path. Shared by
// the two porcelain parsers so they split records identically.
class PorcelainRecords final {
public:
    struct Record {
        char x = ' ';
        char y = ' ';
        std::string_view path;
        // Set for a rename or copy: the old path, or none when the text ends there.
        std::optional<std::string_view> oldPath;
        bool isRenameOrCopy = false;
    };

    explicit PorcelainRecords(std::string_view text) : m_text(text) {}

    // The next usable record, or none at the end.
    std::optional<Record> next();

private:
    std::optional<std::string_view> nextPiece();

    std::string_view m_text;
    std::size_t m_position = 0;
    bool m_done = false;
};

} // namespace kelvra
