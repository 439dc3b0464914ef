#include "core/TextTrim.h"

#include <algorithm>
#include <array>
#include <span>

namespace kelvra::TextTrim {

namespace {

// The UTF-8 forms of the space separators beyond ASCII: U+00A0, U+1680, U+2000...U+200A, U+202F,
// U+205F, U+3000. Each begins with a lead byte and ends with continuation bytes, so a match at
// either end is always a whole character, even next to invalid bytes.
constexpr std::array<std::string_view, 16> kWideSpaceSeparators{
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// White_Space beyond ASCII: the space separators plus NEL (U+0085), LS (U+2028) and PS (U+2029).
constexpr auto kWideWhiteSpace = [] {
    std::array<std::string_view, kWideSpaceSeparators.size() + 3> all{};
    std::copy(kWideSpaceSeparators.begin(), kWideSpaceSeparators.end(), all.begin());
    all[kWideSpaceSeparators.size()] = "\xC2\x85";
    all[kWideSpaceSeparators.size() + 1] = "\xE2\x80\xA8";
    all[kWideSpaceSeparators.size() + 2] = "\xE2\x80\xA9";
    return all;
}();

// The length of the blank that `text` starts with (atFront) or ends with, or 0.
std::size_t blankAt(std::string_view text, bool atFront, std::string_view ascii,
                    std::span<const std::string_view> wide) {
    if (ascii.find(atFront ? text.front() : text.back()) != std::string_view::npos)
        return 1;
    for (std::string_view blank : wide)
        if (atFront ? text.starts_with(blank) : text.ends_with(blank))
            return blank.size();
    return 0;
}

std::string_view trimmed(std::string_view text, std::string_view ascii,
                         std::span<const std::string_view> wide) {
    for (std::size_t size; !text.empty() && (size = blankAt(text, true, ascii, wide)) != 0;)
        text.remove_prefix(size);
    for (std::size_t size; !text.empty() && (size = blankAt(text, false, ascii, wide)) != 0;)
        text.remove_suffix(size);
    return text;
}

} // namespace

std::string_view whitespaceAndNewlines(std::string_view text) {
    return trimmed(text, " \t\n\v\f\r", kWideWhiteSpace);
}

std::string_view spacesAndTabs(std::string_view text) {
    return trimmed(text, " \t", kWideSpaceSeparators);
}

std::string_view trimmedTrailingSlash(std::string_view text) {
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return text;
}

} // namespace kelvra::TextTrim
