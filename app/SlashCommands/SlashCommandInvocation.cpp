#include "SlashCommands/SlashCommandInvocation.h"

#include "Completion/UnicodeText.h"
#include "core/TextTrim.h"

namespace kelvra {

bool SlashCommandInvocation::isValidName(std::string_view name) {
    if (name.empty())
        return false;
    for (std::string_view character : UnicodeText::characters(name)) {
        if (character == "-" || character == "_" || character == ":" || character == ".")
            continue;
        const char32_t first = UnicodeText::firstCodePoint(character);
        if (!UnicodeText::isAlphabetic(first) && !UnicodeText::isNumeric(first))
            return false;
    }
    return true;
}

std::optional<SlashCommandInvocation> SlashCommandInvocation::parse(std::string_view text) {
    const std::string_view trimmed = TextTrim::whitespaceAndNewlines(text);
    const auto characters = UnicodeText::characters(trimmed);
    if (characters.empty() || characters.front() != "/")
        return std::nullopt;
    std::size_t end = 1;
    for (std::size_t i = 1; i < characters.size(); ++i) {
        if (UnicodeText::isWhiteSpace(UnicodeText::firstCodePoint(characters[i])))
            break;
        end += characters[i].size();
    }
    const std::string_view name = trimmed.substr(1, end - 1);
    if (!isValidName(name))
        return std::nullopt;
    return SlashCommandInvocation{std::string(name), std::string(TextTrim::spacesAndTabs(trimmed.substr(end)))};
}

} // namespace kelvra
