#include "Terminal/TerminalFindLogic.h"

#include "Terminal/Grapheme.h"

#include <map>

namespace kelvra::TerminalFindLogic {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

std::vector<TerminalFindRange> ranges(const QString& query, const QString& text, bool caseSensitive) {
    std::vector<TerminalFindRange> found;
    if (query.isEmpty() || text.isEmpty())
        return found;
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype at = text.indexOf(query, start, sensitivity);
        if (at < 0)
            break;
        found.push_back({at, query.size()});
        start = at + query.size();
    }
    return found;
}

std::vector<TerminalFindRange> ranges(std::string_view query, std::string_view text, bool caseSensitive) {
    return ranges(fromUtf8(query), fromUtf8(text), caseSensitive);
}

std::vector<TerminalColumnSpan> columnSpans(std::string_view query, std::string_view text, bool caseSensitive) {
    std::vector<TerminalColumnSpan> spans;
    const std::vector<TerminalFindRange> found = ranges(query, text, caseSensitive);
    if (found.empty())
        return spans;
    // UTF-16 offset of each character's start -> its character position.
    std::map<qsizetype, std::int64_t> characterAt;
    qsizetype utf16 = 0;
    std::int64_t index = 0;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        characterAt[utf16] = index;
        const std::size_t end = Grapheme::clusterEnd(text, pos);
        for (std::size_t at = pos; at < end;) {
            std::size_t length = 0;
            const char32_t cp = Grapheme::decode(text, at, length);
            utf16 += cp >= 0x10000 ? 2 : 1;
            at += length;
        }
        pos = end;
    }
    characterAt[utf16] = index;
    for (const TerminalFindRange& range : found) {
        const auto first = characterAt.find(range.location);
        const auto past = characterAt.find(range.end());
        if (first == characterAt.end() || past == characterAt.end() || past->second <= first->second)
            continue;
        spans.push_back({first->second, past->second - 1});
    }
    return spans;
}

} // namespace kelvra::TerminalFindLogic
