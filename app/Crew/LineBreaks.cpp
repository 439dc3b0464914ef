#include "Crew/LineBreaks.h"

namespace kelvra::LineBreaks {

namespace {

// The length of the line break that starts at `at`, or 0.
std::size_t breakLength(std::string_view text, std::size_t at) {
    switch (static_cast<unsigned char>(text[at])) {
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    case 0xC2:
        return text.substr(at, 2) == "\xC2\x85" ? 2 : 0;
    case 0xE2: {
        const auto three = text.substr(at, 3);
        return three == "\xE2\x80\xA8" || three == "\xE2\x80\xA9" ? 3 : 0;
    }
    default:
        return 0;
    }
}

} // namespace

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = breakLength(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (at > start)
            lines.push_back(text.substr(start, at - start));
        at += length;
        start = at;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace kelvra::LineBreaks
