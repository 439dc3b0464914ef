#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Folder-safe words for the worktrees and branches that races and crew workers get. Pure.
class RaceNaming final {
public:
    RaceNaming() = delete;

    static constexpr std::size_t kMaxSlugLength = 24;

    // The lower-cased ASCII letters and digits of the text, each run of other characters between
    // them one "-", at most 24 characters and never a "-" at either end. A user-perceived
    // character made of several scalars (an accented letter, "i" with a combining dot) separates
    // like any other. Empty when the text holds no ASCII letter or digit.
    static std::string slug(std::string_view text);
};

} // namespace kelvra
