#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kelvra {

// The letters an avatar shows while it has no picture, for users, members and organisations.
namespace KelvraInitials {

// The first user-perceived character of each of the first two words of the present parts (words
// split at spaces, hyphens and underscores only), upper-cased with full case mapping, so "ß"
// gives "SS"; without words the upper-cased first character of a non-empty fallback; else "?".
QString make(const std::vector<std::optional<QString>>& from, const std::optional<QString>& fallback);

} // namespace KelvraInitials
} // namespace kelvra
