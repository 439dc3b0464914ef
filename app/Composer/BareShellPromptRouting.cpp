#include "Composer/BareShellPromptRouting.h"

#include <cstddef>

namespace kelvra::BareShellPromptRouting {

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

bool containsSkillMention(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        while (index < text.size() && isWhitespace(text[index]))
            ++index;
        const std::size_t start = index;
        while (index < text.size() && !isWhitespace(text[index]))
            ++index;
        const std::string_view word = text.substr(start, index - start);
        if (word.starts_with('@') && word.ends_with("SKILL.md"))
            return true;
    }
    return false;
}

} // namespace kelvra::BareShellPromptRouting
