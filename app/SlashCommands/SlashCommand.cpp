#include "SlashCommands/SlashCommand.h"

#include "Completion/UnicodeText.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

// The front-matter value without one pair of double quotes, then one pair of single quotes.
std::string_view unquoted(std::string_view value) {
    for (std::string_view quote : {std::string_view("\""), std::string_view("'")}) {
        const auto characters = UnicodeText::characters(value);
        if (characters.size() >= 2 && characters.front() == quote && characters.back() == quote)
            value = value.substr(1, value.size() - 2);
    }
    return value;
}

bool isDelimiter(std::string_view line) {
    return TextTrim::whitespaceAndNewlines(line) == "---";
}

std::string joinedLines(const std::vector<std::string_view>& lines, std::size_t from) {
    std::string result;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (i > from)
            result += '\n';
        result += lines[i];
    }
    return result;
}

// Positional arguments: the text cut at white-space characters, empty pieces dropped.
std::vector<std::string_view> positional(std::string_view arguments) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t offset = 0;
    for (std::string_view character : UnicodeText::characters(arguments)) {
        if (UnicodeText::isWhiteSpace(UnicodeText::firstCodePoint(character))) {
            if (offset > start)
                pieces.push_back(arguments.substr(start, offset - start));
            start = offset + character.size();
        }
        offset += character.size();
    }
    if (offset > start)
        pieces.push_back(arguments.substr(start, offset - start));
    return pieces;
}

} // namespace

std::string_view rawValue(SlashCommandScope scope) {
    return scope == SlashCommandScope::user ? "user" : "project";
}

std::optional<SlashCommandScope> slashCommandScopeFromRaw(std::string_view raw) {
    if (raw == "user")
        return SlashCommandScope::user;
    if (raw == "project")
        return SlashCommandScope::project;
    return std::nullopt;
}

std::vector<std::string_view> SlashCommand::lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF is one character; its LF ends no line.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            result.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    result.push_back(text.substr(start));
    return result;
}

SlashCommand::Frontmatter SlashCommand::splitFrontmatter(std::string_view text) {
    const Frontmatter none{{}, std::string(text)};
    const std::vector<std::string_view> all = lines(text);
    if (!isDelimiter(all.front()) || all.size() == 1)
        return none;
    std::size_t closing = 1;
    while (closing < all.size() && !isDelimiter(all[closing]))
        ++closing;
    if (closing == all.size())
        return none;

    Frontmatter result;
    for (std::size_t i = 1; i < closing; ++i) {
        const std::string_view line = all[i];
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || UnicodeText::characters(line).front() == " ")
            continue;
        const std::string key = UnicodeText::lowercased(TextTrim::spacesAndTabs(line.substr(0, colon)));
        const std::string_view value = unquoted(TextTrim::spacesAndTabs(line.substr(colon + 1)));
        if (!key.empty() && !value.empty())
            result.metadata[key] = std::string(value);
    }
    result.body = joinedLines(all, closing + 1);
    return result;
}

std::string SlashCommand::expandedPrompt(std::string_view arguments) const {
    const std::string_view all = TextTrim::whitespaceAndNewlines(arguments);
    const std::vector<std::string_view> pieces = positional(all);
    const std::vector<std::string_view> characters = UnicodeText::characters(body);
    static constexpr std::string_view kArguments[] = {"A", "R", "G", "U", "M", "E", "N", "T", "S"};

    const auto isNumber = [&](std::size_t i) {
        return UnicodeText::isNumeric(UnicodeText::firstCodePoint(characters[i]));
    };
    std::string output;
    bool placeholder = false;
    for (std::size_t i = 0; i < characters.size();) {
        if (characters[i] != "$") {
            output += characters[i++];
            continue;
        }
        bool named = i + 9 < characters.size();
        for (std::size_t k = 0; named && k < 9; ++k)
            named = characters[i + 1 + k] == kArguments[k];
        if (named) {
            output += all;
            i += 10;
            placeholder = true;
            continue;
        }
        const std::optional<long> digit =
            i + 1 < characters.size() ? UnicodeText::wholeNumberValue(UnicodeText::firstCodePoint(characters[i + 1]))
                                      : std::nullopt;
        // "$10" is no placeholder: a number right after the digit leaves the whole text alone.
        if (digit && *digit >= 1 && *digit <= 9 && (i + 2 == characters.size() || !isNumber(i + 2))) {
            if (std::size_t(*digit) <= pieces.size())
                output += pieces[std::size_t(*digit) - 1];
            i += 2;
            placeholder = true;
            continue;
        }
        output += characters[i++];
    }
    if (!placeholder && !all.empty()) {
        output += "\n\n";
        output += all;
    }
    return std::string(TextTrim::whitespaceAndNewlines(output));
}

} // namespace kelvra
