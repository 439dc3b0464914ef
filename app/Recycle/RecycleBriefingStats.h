#pragma once

#include <QString>

#include <cstdint>

namespace kelvra {

// Lines, words and user-perceived characters of a briefing as edited, shown under the editor on
// every keystroke.
struct RecycleBriefingStats final {
    std::int64_t lines = 0;
    std::int64_t words = 0;
    std::int64_t characters = 0;

    static RecycleBriefingStats measure(const QString& text);
    // "2 lines · 2 words · ~2 tokens"
    QString label() const;
    // "999", "1K", "1.5K", "12.3K", "150K", "2500K"
    static QString compact(std::int64_t number);
    // About four characters a token.
    std::int64_t tokenEstimate() const;

    bool operator==(const RecycleBriefingStats&) const = default;
};

} // namespace kelvra
