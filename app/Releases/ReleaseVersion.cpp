#include "Releases/ReleaseVersion.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelvra {

namespace {

// The white space and line breaks trimmed around a version: the separators and the ASCII and
// Latin-1 control breaks.
bool isBlank(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
           (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

// A code point that joins the character before it (a combining mark, a joiner): a digit it
// follows is no longer the plain digit.
bool continuesCharacter(UChar32 c) {
    const auto breakClass = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return breakClass == U_GCB_EXTEND || breakClass == U_GCB_ZWJ || breakClass == U_GCB_SPACING_MARK;
}

bool hasNumericValue(UChar32 c) {
    return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

using CodePoints = std::vector<UChar32>;

// Decodes UTF-8; bytes that do not decode stand for U+FFFD, which is neither blank nor numeric.
CodePoints decode(std::string_view text) {
    CodePoints points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        points.push_back(c < 0 ? 0xFFFD : c);
    }
    return points;
}

// The number a piece starts with, or nothing when the piece does not start with one that reads.
std::optional<std::int64_t> leadingNumber(CodePoints::const_iterator begin, CodePoints::const_iterator end) {
    const auto runEnd = std::find_if_not(begin, end, hasNumericValue);
    if (runEnd == begin || (runEnd != end && continuesCharacter(*runEnd)))
        return std::nullopt;
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (auto it = begin; it != runEnd; ++it) {
        const UChar32 c = *it;
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

ReleaseVersion::ReleaseVersion(std::vector<std::int64_t> components) : m_components(std::move(components)) {
    while (m_components.size() > 1 && m_components.back() == 0)
        m_components.pop_back();
}

std::optional<ReleaseVersion> ReleaseVersion::parse(std::string_view text) {
    const CodePoints points = decode(text);
    auto first = std::find_if_not(points.begin(), points.end(), isBlank);
    const auto last = std::find_if_not(points.rbegin(), std::make_reverse_iterator(first), isBlank).base();
    if (first != last && (*first == 'v' || *first == 'V'))
        ++first;
    if (first == last)
        return std::nullopt;

    std::vector<std::int64_t> components;
    auto pieceBegin = first;
    while (true) {
        const auto pieceEnd = std::find(pieceBegin, last, UChar32('.'));
        const auto number = leadingNumber(pieceBegin, pieceEnd);
        if (!number)
            return std::nullopt;
        components.push_back(*number);
        if (pieceEnd == last)
            break;
        pieceBegin = pieceEnd + 1;
    }
    return ReleaseVersion(std::move(components));
}

std::string ReleaseVersion::description() const {
    std::string text;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(m_components[i]);
    }
    return text;
}

bool operator<(const ReleaseVersion& a, const ReleaseVersion& b) {
    const std::size_t count = std::max(a.m_components.size(), b.m_components.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t left = i < a.m_components.size() ? a.m_components[i] : 0;
        const std::int64_t right = i < b.m_components.size() ? b.m_components[i] : 0;
        if (left != right)
            return left < right;
    }
    return false;
}

} // namespace kelvra

std::size_t std::hash<kelvra::ReleaseVersion>::operator()(const kelvra::ReleaseVersion& version) const noexcept {
    std::size_t seed = std::hash<std::size_t>()(version.components().size());
    for (const std::int64_t component : version.components())
        seed ^= std::hash<std::int64_t>()(component) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
