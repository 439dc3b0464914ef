#include "Git/PorcelainRecords.h"

namespace kelvra {

std::optional<std::string_view> PorcelainRecords::nextPiece() {
    if (m_done)
        return std::nullopt;
    const auto end = m_text.find('\0', m_position);
    if (end == std::string_view::npos) {
        // The text after the last NUL is a piece too (empty when the text ends with NUL).
        m_done = true;
        return m_text.substr(m_position);
    }
    const auto piece = m_text.substr(m_position, end - m_position);
    m_position = end + 1;
    return piece;
}

std::optional<PorcelainRecords::Record> PorcelainRecords::next() {
    while (const auto piece = nextPiece()) {
        if (piece->size() < 4)
            continue;
        Record record;
        record.x = (*piece)[0];
        record.y = (*piece)[1];
        record.path = piece->substr(3);
        const auto renameOrCopy = [](char c) { return c == 'R' || c == 'C'; };
        if (renameOrCopy(record.x) || renameOrCopy(record.y)) {
            record.isRenameOrCopy = true;
            record.oldPath = nextPiece();
        }
        return record;
    }
    return std::nullopt;
}

} // namespace kelvra
