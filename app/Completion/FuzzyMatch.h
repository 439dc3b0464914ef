#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvra::FuzzyMatch {

// The score of `candidate` for `query` (higher is better, may be negative), or none when the
// query's characters do not all occur in the candidate in order. Both are lower-cased and
// compared by user-perceived character; each query character takes the first match after the
// previous one. A match earns 1, 5 more right after the previous match, 5 more at the start or 4
// more after a character that is neither a letter nor a number; the sum loses one point per 8
// characters of the candidate. An empty query scores 0.
std::optional<int> score(std::string_view query, std::string_view candidate);

// The indices of the candidates that match `query`, best score first, equal scores in the given
// order, at most `limit` of them. The empty query keeps the first `limit` in order.
std::vector<std::size_t> ranked(std::string_view query, const std::vector<std::string_view>& candidates,
                                std::size_t limit);

} // namespace kelvra::FuzzyMatch
