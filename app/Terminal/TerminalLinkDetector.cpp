#include "Terminal/TerminalLinkDetector.h"

#include "Terminal/Grapheme.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace kelvra::TerminalLinkDetector {

namespace {

bool isStopCharacter(char32_t cp) {
    switch (cp) {
    case '<':
    case '>':
    case '"':
    case '\'':
    case '`':
        return true;
    default:
        break;
    }
    // Box-drawing and block characters: a link drawn inside a frame stops at the frame.
    if (cp >= 0x2500 && cp <= 0x259F)
        return true;
    return u_isUWhiteSpace(UChar32(cp));
}

bool startsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (text.size() - pos < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::size_t prefixLength(std::string_view text, std::size_t pos) {
    static constexpr std::array<std::string_view, 4> prefixes{"https://", "http://", "file://", "www."};
    for (std::string_view prefix : prefixes)
        if (startsWithIgnoringCase(text, pos, prefix))
            return prefix.size();
    return 0;
}

// Byte offsets at which each grapheme cluster starts.
std::vector<std::size_t> clusterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos = Grapheme::clusterEnd(text, pos))
        starts.push_back(pos);
    return starts;
}

char openingPartner(char closing) {
    switch (closing) {
    case ')':
        return '(';
    case ']':
        return '[';
    case '}':
        return '{';
    default:
        return 0;
    }
}

} // namespace

std::string trimTrailing(std::string_view candidate) {
    std::string text(candidate);
    while (!text.empty()) {
        const std::vector<std::size_t> starts = clusterStarts(text);
        // A mark combined with the final character makes it a different character.
        if (text.size() - starts.back() != 1)
            break;
        const char last = text.back();
        if (std::string_view(".,;:!?*").find(last) != std::string_view::npos) {
            text.pop_back();
            continue;
        }
        const char opening = openingPartner(last);
        if (opening == 0)
            break;
        const auto closingCount = std::count(text.begin(), text.end(), last);
        const auto openingCount = std::count(text.begin(), text.end(), opening);
        if (openingCount >= closingCount)
            break;
        text.pop_back();
    }
    return text;
}

std::optional<QUrl> url(std::string_view candidate) {
    QString text = QString::fromUtf8(candidate.data(), qsizetype(candidate.size()));
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("https://"));
    const QUrl parsed(text, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    if (parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        if (parsed.path().isEmpty())
            return std::nullopt;
    } else if (parsed.host().isEmpty()) {
        return std::nullopt;
    }
    return parsed;
}

std::vector<TerminalLinkMatch> matches(std::string_view text) {
    std::vector<TerminalLinkMatch> found;
    const std::vector<std::size_t> starts = clusterStarts(text);
    const auto clusterIndex = [&](std::size_t byte) -> std::optional<std::int64_t> {
        if (byte == text.size())
            return std::int64_t(starts.size());
        const auto it = std::lower_bound(starts.begin(), starts.end(), byte);
        if (it == starts.end() || *it != byte)
            return std::nullopt;
        return std::int64_t(it - starts.begin());
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = 0;
        Grapheme::decode(text, pos, length);
        const std::size_t prefix = prefixLength(text, pos);
        if (prefix == 0) {
            pos += length;
            continue;
        }
        std::size_t end = pos + prefix;
        while (end < text.size()) {
            std::size_t cpLength = 0;
            const char32_t cp = Grapheme::decode(text, end, cpLength);
            if (isStopCharacter(cp))
                break;
            end += cpLength;
        }
        if (end == pos + prefix) { // the pattern needs one character after the prefix
            pos += length;
            continue;
        }
        const std::string_view candidate = text.substr(pos, end - pos);
        const std::optional<std::int64_t> begin = clusterIndex(pos);
        const std::optional<std::int64_t> matchEnd = clusterIndex(end);
        pos = end;
        if (!begin || !matchEnd)
            continue;
        const std::string trimmed = trimTrailing(candidate);
        std::optional<QUrl> target = url(trimmed);
        if (!target)
            continue;
        const auto count = std::int64_t(clusterStarts(trimmed).size());
        found.push_back(TerminalLinkMatch{*begin, *begin + count, std::move(*target)});
    }
    return found;
}

std::optional<TerminalLinkMatch> link(std::string_view text, std::int64_t position) {
    for (TerminalLinkMatch& match : matches(text))
        if (position >= match.begin && position < match.end)
            return std::move(match);
    return std::nullopt;
}

} // namespace kelvra::TerminalLinkDetector
