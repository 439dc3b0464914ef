#pragma once

#include <cstddef>
#include <string_view>

namespace kelvra {

// Cuts of UTF-8 text to a number of characters as a reader counts them (extended grapheme
// clusters). A text no longer in bytes than the limit is returned whole without a look at its
// characters; a longer one is walked only up to the cut, so a diff of hundreds of megabytes is
// cut as fast as a short one.
class CharacterCut final {
public:
    CharacterCut() = delete;

    // The first `limit` characters, or the whole text when it has no more.
    static std::string_view prefix(std::string_view text, std::size_t limit);
};

} // namespace kelvra
