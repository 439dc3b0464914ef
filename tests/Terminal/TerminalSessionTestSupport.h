#pragma once

#include "Terminal/Block.h"

#include <string>
#include <vector>

namespace kelvra::test {

// The plain text of each of the block's output lines.
inline std::vector<std::string> outputTexts(const Block& block) {
    std::vector<std::string> texts;
    for (const auto& line : block.outputLines)
        texts.push_back(line.plainText());
    return texts;
}

// The same, less blank lines at the end: zsh pads the line before every prompt with spaces
// (PROMPT_SP) before its precmd hook reports the end of the command.
inline std::vector<std::string> outputTextsWithoutTrailingBlanks(const Block& block) {
    std::vector<std::string> texts = outputTexts(block);
    while (!texts.empty() && texts.back().find_first_not_of(' ') == std::string::npos)
        texts.pop_back();
    return texts;
}

} // namespace kelvra::test
