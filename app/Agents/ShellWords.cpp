#include "Agents/ShellWords.h"

#include <optional>

namespace kelvra {

std::vector<std::string> shellWords(std::string_view line) {
    std::vector<std::string> words;
    std::string current;
    bool started = false;
    std::optional<char> openQuote;

    // Every character that matters here is ASCII, and UTF-8 never hides an ASCII byte inside a
    // multi-byte sequence, so walking bytes sees the same separators as walking characters.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (openQuote) {
            if (c == *openQuote)
                openQuote.reset();
            else
                current += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            openQuote = c;
            started = true;
            continue;
        }
        // CR LF is a single character, and not one of the separators.
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
            current += "\r\n";
            started = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (started)
                words.push_back(std::move(current));
            current.clear();
            started = false;
            continue;
        }
        current += c;
        started = true;
    }
    if (started)
        words.push_back(std::move(current));
    return words;
}

} // namespace kelvra
