#include "Agents/ClaudePasteExpansion.h"

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace kelvra::ClaudePasteExpansion {

namespace {

constexpr std::int64_t maximumNormalizedLength = 90'000;
constexpr std::int64_t collapseLength = 200;
constexpr std::u32string_view placeholderStart = U"[Pastedtext#";
constexpr std::u32string_view linesWord = U"lines";

// The text's Unicode scalars; an invalid UTF-8 sequence reads as U+FFFD.
std::u32string scalars(std::string_view text) {
    const QList<uint> ucs4 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// White space and line separators: categories Zs, Zl, Zp, the controls U+0009–U+000D and NEL.
bool isWhitespaceOrNewline(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

std::u32string squashScalars(std::string_view text) {
    std::u32string out;
    for (const char32_t c : scalars(text)) {
        if (!isWhitespaceOrNewline(c))
            out += c;
    }
    return out;
}

bool isDecimalDigit(char32_t c) { return QChar::category(c) == QChar::Number_DecimalDigit; }

// A run of decimal digits read as a number; none when any digit is not ASCII or it overflows.
std::optional<std::int64_t> asciiNumber(std::u32string_view digits) {
    std::int64_t value = 0;
    for (const char32_t c : digits) {
        if (c < U'0' || c > U'9')
            return std::nullopt;
        const int digit = static_cast<int>(c - U'0');
        if (value > (INT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::size_t digitRunEnd(std::u32string_view text, std::size_t from) {
    while (from < text.size() && isDecimalDigit(text[from]))
        ++from;
    return from;
}

struct Match {
    std::u32string_view id;
    std::u32string_view count; // empty when absent
    std::size_t end;
};

// The pattern \[Pastedtext#(\d+)(?:\+(\d+)lines)?\] anchored at `at`. The digit runs are greedy
// and are followed by a non-digit, so no backtracking could find another match here.
std::optional<Match> matchAt(std::u32string_view text, std::size_t at) {
    if (text.substr(at, placeholderStart.size()) != placeholderStart)
        return std::nullopt;
    const std::size_t idStart = at + placeholderStart.size();
    const std::size_t idEnd = digitRunEnd(text, idStart);
    if (idEnd == idStart)
        return std::nullopt;
    if (idEnd < text.size() && text[idEnd] == U']')
        return Match{text.substr(idStart, idEnd - idStart), {}, idEnd + 1};
    if (idEnd >= text.size() || text[idEnd] != U'+')
        return std::nullopt;
    const std::size_t countStart = idEnd + 1;
    const std::size_t countEnd = digitRunEnd(text, countStart);
    if (countEnd == countStart || text.substr(countEnd, linesWord.size()) != linesWord)
        return std::nullopt;
    const std::size_t close = countEnd + linesWord.size();
    if (close >= text.size() || text[close] != U']')
        return std::nullopt;
    return Match{text.substr(idStart, idEnd - idStart), text.substr(countStart, countEnd - countStart), close + 1};
}

std::vector<Placeholder> placeholdersInSquashed(std::u32string_view squashedText) {
    std::vector<Placeholder> found;
    std::size_t at = 0;
    while ((at = squashedText.find(placeholderStart, at)) != std::u32string_view::npos) {
        const auto match = matchAt(squashedText, at);
        if (!match) {
            ++at;
            continue;
        }
        at = match->end;
        const auto id = asciiNumber(match->id);
        if (!id)
            continue;
        const auto count = match->count.empty() ? std::nullopt : asciiNumber(match->count);
        found.push_back({*id, count.value_or(0)});
    }
    return found;
}

std::int64_t lineBreakCount(std::u32string_view text) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || (text[i] == U'\n' && (i == 0 || text[i - 1] != U'\r')))
            ++count;
    }
    return count;
}

std::int64_t normalizedLength(std::u32string_view text) {
    std::int64_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\n')
            length += (i > 0 && text[i - 1] == U'\r') ? 0 : 1;
        else if (c == U'\t')
            length += 4;
        else
            length += c <= 0xFFFF ? 1 : 2;
    }
    return length;
}

// Claude treats a prompt that starts with "!" as a shell command and never collapses it.
bool startsInShellMode(std::u32string_view text) {
    for (const char32_t c : text) {
        if (isWhitespaceOrNewline(c))
            continue;
        const auto category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
            category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        return c == U'!';
    }
    return false;
}

} // namespace

std::vector<Placeholder> placeholders(std::string_view text) { return placeholdersInSquashed(squashScalars(text)); }

std::int64_t lineBreaks(std::string_view text) { return lineBreakCount(scalars(text)); }

bool isWorthWatching(std::string_view text) {
    // Every scalar counts at least one per three bytes (a CR LF pair one per two, a byte that is
    // not UTF-8 one): a text this long is over the limit without being decoded.
    if (std::int64_t(text.size()) > 3 * maximumNormalizedLength)
        return false;
    const std::u32string decoded = scalars(text);
    const std::int64_t length = normalizedLength(decoded);
    if (length > maximumNormalizedLength)
        return false;
    const std::int64_t breaks = lineBreakCount(decoded);
    if (length <= collapseLength && breaks < 1)
        return false;
    if (startsInShellMode(decoded))
        return false;
    for (const Placeholder& placeholder : placeholdersInSquashed(squashScalars(text))) {
        if (placeholder.lineBreaks == breaks)
            return false;
    }
    return true;
}

std::string squashed(std::string_view text) {
    const std::u32string kept = squashScalars(text);
    return QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size())).toStdString();
}

} // namespace kelvra::ClaudePasteExpansion
