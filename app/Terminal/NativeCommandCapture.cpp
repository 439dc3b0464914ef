#include "Terminal/NativeCommandCapture.h"

#include <algorithm>

namespace kelvra {

namespace {

// Lenient decoding: an invalid byte becomes one U+FFFD, so columns still line up.
std::u32string decode(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = text[i];
        std::size_t extra = 0;
        char32_t code = lead;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else if (lead >= 0x80) {
            result += U'\uFFFD';
            ++i;
            continue;
        }
        bool valid = i + extra < text.size();
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const unsigned char next = text[i + k];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            result += U'\uFFFD';
            ++i;
            continue;
        }
        result += code;
        i += extra + 1;
    }
    return result;
}

std::string encode(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            result += char(c);
        } else if (c < 0x800) {
            result += char(0xC0 | (c >> 6));
            result += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += char(0xE0 | (c >> 12));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        } else {
            result += char(0xF0 | (c >> 18));
            result += char(0x80 | ((c >> 12) & 0x3F));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        }
    }
    return result;
}

bool isSpaceOrTab(char32_t c) {
    return c == U' ' || c == U'\t';
}

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

template <typename Predicate>
std::u32string_view trimmed(std::u32string_view text, Predicate isTrimmed) {
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> NativeCommandCapture::extract(const std::vector<std::string>& rows,
                                                         const Anchor& anchor, int cursorRow) {
    if (rows.empty())
        return std::nullopt;
    std::vector<std::u32string> screen;
    screen.reserve(rows.size());
    for (const std::string& row : rows)
        screen.push_back(decode(row));
    const int last = std::clamp(cursorRow, 0, int(screen.size()) - 1);
    const std::size_t column = std::size_t(std::max(anchor.column, 0));

    const std::u32string prefix = decode(anchor.promptPrefix);
    const std::u32string_view trimmedPrefix = trimmed(prefix, isSpaceOrTab);
    int startRow = anchor.row;
    std::size_t skip = column;
    if (!trimmedPrefix.empty()) {
        bool found = false;
        for (int row = last; row >= 0 && !found; --row) {
            if (std::u32string_view(screen[std::size_t(row)]).starts_with(prefix)) {
                startRow = row;
                found = true;
            }
        }
        for (int row = last; row >= 0 && !found; --row) {
            const std::u32string_view text = screen[std::size_t(row)];
            if (trimmed(text, isSpaceOrTab).starts_with(trimmedPrefix)) {
                startRow = row;
                skip = std::min(column, text.size());
                found = true;
            }
        }
    }
    if (startRow < 0 || startRow > last)
        return std::nullopt;

    std::u32string joined;
    for (int row = startRow; row <= last; ++row) {
        std::u32string_view piece = screen[std::size_t(row)];
        if (row == startRow)
            piece.remove_prefix(std::min(skip, piece.size()));
        if (row == last)
            while (!piece.empty() && isWhitespaceOrNewline(piece.back()))
                piece.remove_suffix(1);
        joined += piece;
    }
    const std::u32string_view command = trimmed(joined, isWhitespaceOrNewline);
    if (command.empty())
        return std::nullopt;
    return encode(command);
}

std::optional<std::string> NativeCommandCapture::programmaticCommand(std::string_view input) {
    const std::u32string text = decode(input);
    if (text.size() <= 1)
        return std::nullopt;
    // A CR LF pair counts as one line end: "\r\n" alone is a single keystroke's worth.
    if (text == U"\r\n")
        return std::nullopt;
    if (text.back() != U'\r' && text.back() != U'\n')
        return std::nullopt;
    const std::u32string_view command = trimmed(text, isWhitespaceOrNewline);
    if (command.empty())
        return std::nullopt;
    return encode(command);
}

} // namespace kelvra
