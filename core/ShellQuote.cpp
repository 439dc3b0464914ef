#include "core/ShellQuote.h"

#include "core/Utf8.h"

#include <array>

namespace kelvra {

std::string shellSingleQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

namespace ShellQuote {

namespace {

// The 22 characters a shell treats specially in a word, plus "!" (history expansion), "^" (history
// substitution, zsh's negating glob) and "=" (zsh's =command expansion).
constexpr std::string_view kEscaped = " \t\\\"'`$&|;()<>*?[]{}#~!^=";

// The length of the UTF-8 sequence at `i` when it is a printable character, else 0.
std::size_t printableLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return lead < 0x20 || lead == 0x7F ? 0 : 1;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size() || !isValidUtf8(text.substr(i, length)))
        return 0;
    // U+0080 to U+009F: the C1 controls, which an 8-bit terminal reads as escape sequences.
    if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
        return 0;
    return length;
}

// $'...' with every byte that is not printable, and each \, ' and !, written as \xHH.
std::string ansiCQuoted(std::string_view text) {
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string out = "$'";
    const auto byte = [&](unsigned char c) {
        out += "\\x";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = printableLength(text, i);
        if (length == 0) {
            byte(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (length == 1 && (text[i] == '\\' || text[i] == '\'' || text[i] == '!'))
            byte(static_cast<unsigned char>(text[i]));
        else
            out.append(text.substr(i, length));
        i += length;
    }
    out.push_back('\'');
    return out;
}

} // namespace

bool hasUnprintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = printableLength(text, i);
        if (length == 0)
            return true;
        i += length;
    }
    return false;
}

std::string escape(std::string_view text) {
    if (hasUnprintable(text))
        return ansiCQuoted(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (kEscaped.find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out.push_back(text[i]);
    }
    return out;
}

std::string doubleQuoted(std::string_view text) {
    if (hasUnprintable(text))
        return ansiCQuoted(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '!') {
            // Inside double quotes bash keeps the backslash of \! while zsh drops it; single
            // quotes hold "!" literally in both.
            out += "\"'!'\"";
            continue;
        }
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace ShellQuote
} // namespace kelvra
