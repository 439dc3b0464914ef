#pragma once

#include <cstddef>
#include <vector>

#include "Completion/CompletionItem.h"

namespace kelvra {

// What a completion offers: the byte range of the line its replacements take the place of (from
// the completed word's first byte to the end of the line) and at least one item.
struct CompletionResult {
    std::size_t tokenStart = 0;
    std::size_t tokenEnd = 0;
    std::vector<CompletionItem> items;
    bool operator==(const CompletionResult&) const = default;
};

} // namespace kelvra
