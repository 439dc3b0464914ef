#include "Completion/FuzzyMatch.h"

#include "Completion/UnicodeText.h"

#include <algorithm>
#include <string>

namespace kelvra::FuzzyMatch {

namespace {

// Plain ASCII without CR is one character per byte; the keystroke-time callers are nearly always
// in this case.
bool isSimpleAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool asciiLetterOrNumber(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The greedy walk over two sequences of characters; `same` compares a candidate character with a
// query character and `separator` says whether a candidate character is neither letter nor number.
template <class Equal, class Separator>
std::optional<int> walk(std::size_t queryLength, std::size_t candidateLength, Equal same, Separator separator) {
    if (queryLength == 0)
        return 0;
    int sum = 0;
    std::size_t matched = 0;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < candidateLength && matched < queryLength; ++i) {
        if (!same(i, matched))
            continue;
        sum += 1;
        if (previous && *previous + 1 == i)
            sum += 5;
        if (i == 0)
            sum += 5;
        else if (separator(i - 1))
            sum += 4;
        previous = i;
        ++matched;
    }
    if (matched < queryLength)
        return std::nullopt;
    return sum - int(candidateLength / 8);
}

} // namespace

std::optional<int> score(std::string_view query, std::string_view candidate) {
    if (query.empty())
        return 0;
    if (isSimpleAscii(query) && isSimpleAscii(candidate)) {
        return walk(
            query.size(), candidate.size(),
            [&](std::size_t i, std::size_t q) { return asciiLower(candidate[i]) == asciiLower(query[q]); },
            [&](std::size_t i) { return !asciiLetterOrNumber(candidate[i]); });
    }
    const std::string lowerQuery = UnicodeText::canonical(UnicodeText::lowercased(query));
    const std::string lowerCandidate = UnicodeText::canonical(UnicodeText::lowercased(candidate));
    const auto queryCharacters = UnicodeText::characters(lowerQuery);
    const auto candidateCharacters = UnicodeText::characters(lowerCandidate);
    return walk(
        queryCharacters.size(), candidateCharacters.size(),
        [&](std::size_t i, std::size_t q) { return candidateCharacters[i] == queryCharacters[q]; },
        [&](std::size_t i) {
            return !UnicodeText::isLetterOrNumber(UnicodeText::firstCodePoint(candidateCharacters[i]));
        });
}

std::vector<std::size_t> ranked(std::string_view query, const std::vector<std::string_view>& candidates,
                                std::size_t limit) {
    std::vector<std::pair<int, std::size_t>> scored;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (const auto value = score(query, candidates[i]))
            scored.emplace_back(*value, i);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < scored.size() && i < limit; ++i)
        result.push_back(scored[i].second);
    return result;
}

} // namespace kelvra::FuzzyMatch
