#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Terminal/AnsiParser.h"
#include "Terminal/StyledText.h"

namespace kelvra::test {

// Parses `bytes` and hands every token to `sink` (a recorder or a grid).
template <typename Sink>
void feed(Sink& sink, std::string_view bytes) {
    AnsiParser parser;
    parser.feed(bytes, [&](const AnsiToken& token) { sink.handle(token); });
}

inline std::vector<std::string> plainTexts(const std::vector<StyledLine>& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(line.plainText());
    return texts;
}

} // namespace kelvra::test
