#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsoDate.h"

namespace kelvra {

// Claude Code shows a long or multi-line paste as "[Pasted text #N +M lines]" with a hint to
// paste again to expand it. The terminal session watches its screen for a few seconds after a
// paste and, when Claude collapses that very paste, sends it once more; these are the pure
// helpers that watch needs. Texts are UTF-8.
namespace ClaudePasteExpansion {

struct Placeholder final {
    std::int64_t id = 0;         // the paste number after "#"
    std::int64_t lineBreaks = 0; // the number after "+", 0 when the placeholder has none

    bool operator==(const Placeholder&) const = default;
    auto operator<=>(const Placeholder&) const = default;
};

// One pending watch, kept by the terminal session.
struct Watch final {
    std::string text;                 // exactly what was pasted
    std::set<std::int64_t> knownIDs;  // placeholders already on screen before the paste
    std::int64_t lineBreaks = 0;      // lineBreaks(text)
    Date deadline;                    // paste time plus watchDuration

    bool operator==(const Watch&) const = default;
};

inline constexpr std::chrono::seconds watchDuration{3};
// The hint Claude shows beside a collapsed paste, with its white space removed.
inline constexpr std::string_view expandHint = "pasteagaintoexpand";

// The placeholders of a screen text in order of appearance. White space (line wraps included)
// is ignored, so a placeholder broken over two screen lines is still found.
std::vector<Placeholder> placeholders(std::string_view text);

// Line breaks as the placeholder counts them: CR LF once, a lone CR or LF once each.
std::int64_t lineBreaks(std::string_view text);

// Whether Claude could collapse a paste of this text: not huge, long or multi-line, not a
// shell-mode ("!") line, and not already holding a placeholder with its own line count.
bool isWorthWatching(std::string_view text);

// The text without any white space or line separators, as the placeholder search sees it.
std::string squashed(std::string_view text);

} // namespace ClaudePasteExpansion
} // namespace kelvra
