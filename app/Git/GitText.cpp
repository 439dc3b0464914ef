#include "Git/GitText.h"

#include <charconv>

namespace kelvra::GitText {

std::optional<std::string> cUnquote(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string result;
    result.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            result.push_back(c);
            continue;
        }
        if (++i >= body.size())
            return std::nullopt;
        const char e = body[i];
        switch (e) {
        case 'a':
            result.push_back('\a');
            break;
        case 'b':
            result.push_back('\b');
            break;
        case 't':
            result.push_back('\t');
            break;
        case 'n':
            result.push_back('\n');
            break;
        case 'v':
            result.push_back('\v');
            break;
        case 'f':
            result.push_back('\f');
            break;
        case 'r':
            result.push_back('\r');
            break;
        case '"':
            result.push_back('"');
            break;
        case '\\':
            result.push_back('\\');
            break;
        default:
            if (e >= '0' && e <= '3' && i + 2 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7' &&
                body[i + 2] >= '0' && body[i + 2] <= '7') {
                result.push_back(
                    static_cast<char>(((e - '0') << 6) | ((body[i + 1] - '0') << 3) | (body[i + 2] - '0')));
                i += 2;
            } else {
                return std::nullopt;
            }
        }
    }
    return result;
}

std::string unquotedPath(std::string_view text) {
    if (!text.empty() && text.front() == '"')
        if (auto unquoted = cUnquote(text))
            return *unquoted;
    return std::string(text);
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::size_t offset = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        offset = 1;
    }
    if (offset == text.size() || text[offset] < '0' || text[offset] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data() + offset;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

namespace {

std::string_view trimmedOf(std::string_view text, const char* characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

} // namespace

std::string_view trimmed(std::string_view text) {
    return trimmedOf(text, " \t\n\r\v\f");
}

std::string_view trimmedHorizontal(std::string_view text) {
    return trimmedOf(text, " \t\v\f");
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t position = 0;
    while (true) {
        const auto end = text.find(separator, position);
        const auto piece =
            text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        if (keepEmpty || !piece.empty())
            pieces.push_back(piece);
        if (end == std::string_view::npos)
            break;
        position = end + separator.size();
    }
    return pieces;
}

namespace {

// Decodes one code point at text[i] (input is expected to be valid UTF-8; a stray byte counts as
// one code point of its own) and advances i.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    if (i + length > text.size())
        length = 1;
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1F)
                  : length == 3 ? (lead & 0x0F)
                                : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    i += length;
    return cp;
}

// Code points that extend the character before them.
bool isExtending(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0483 && cp <= 0x0489) ||
           (cp >= 0x0591 && cp <= 0x05BD) || (cp >= 0x0610 && cp <= 0x061A) ||
           (cp >= 0x064B && cp <= 0x065F) || (cp >= 0x0900 && cp <= 0x0903) ||
           (cp >= 0x093A && cp <= 0x094F) || (cp >= 0x0E31 && cp <= 0x0E3A && cp != 0x0E32 && cp != 0x0E33) ||
           (cp >= 0x0E47 && cp <= 0x0E4E) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x200C && cp <= 0x200D) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
           (cp >= 0x1160 && cp <= 0x11FF);
}

bool isRegionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

} // namespace

std::optional<std::string_view> cutToCharacters(std::string_view text, std::size_t maxCharacters) {
    // Every character takes at least one byte, so short texts need no walk.
    if (text.size() <= maxCharacters)
        return std::nullopt;
    std::size_t i = 0;
    std::size_t count = 0;
    char32_t previous = 0;
    bool joinNext = false;
    bool openRegionalPair = false;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        const bool extends =
            start > 0 && (isExtending(cp) || joinNext || (previous == U'\r' && cp == U'\n') ||
                          (openRegionalPair && isRegionalIndicator(cp)));
        if (!extends) {
            if (count == maxCharacters)
                return text.substr(0, start);
            ++count;
            openRegionalPair = isRegionalIndicator(cp);
        } else if (isRegionalIndicator(cp)) {
            openRegionalPair = false;
        }
        joinNext = cp == 0x200D;
        previous = cp;
    }
    return std::nullopt;
}

} // namespace kelvra::GitText
