#pragma once

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// One link found in a line of terminal text.
struct TerminalLinkMatch final {
    // Character positions (grapheme clusters) of the searched text, [begin, end), after the
    // trailing punctuation was trimmed.
    std::int64_t begin = 0;
    std::int64_t end = 0;
    QUrl url;

    bool operator==(const TerminalLinkMatch&) const = default;
};

// Finds web and file links in one line of terminal text (UTF-8). A link starts at "http://",
// "https://", "file://" or "www." in any letter case, with no word boundary required, and runs to
// the first white space, angle bracket, quote, backtick or box-drawing/block character; trailing
// sentence punctuation and unbalanced closing brackets are not part of it. Stateless; main thread.
namespace TerminalLinkDetector {

// Every link of the line, in text order.
std::vector<TerminalLinkMatch> matches(std::string_view text);
// The first link whose range holds the character position, or none.
std::optional<TerminalLinkMatch> link(std::string_view text, std::int64_t position);
// The candidate without trailing ".,;:!?*" and without closing brackets that have no opening
// partner inside it.
std::string trimTrailing(std::string_view candidate);
// The URL a trimmed candidate opens ("www." gets "https://"); none when it does not parse, has no
// scheme, is a file URL without a path or another URL without a host.
std::optional<QUrl> url(std::string_view candidate);

} // namespace TerminalLinkDetector
} // namespace kelvra
