#include "Skills/Skill.h"

#include "Completion/UnicodeText.h"
#include "SlashCommands/SlashCommand.h"
#include "core/StandardizedPath.h"
#include "core/TextTrim.h"
#include "memory-kit/MemoryText.h"

#include <filesystem>
#include <vector>

namespace kelvra {

namespace {

constexpr std::size_t kMaxNameCharacters = 64;
constexpr std::size_t kDescriptionCharacters = 160;

char32_t first(std::string_view character) {
    return UnicodeText::firstCodePoint(character);
}

std::vector<std::string> components(std::string_view path) {
    std::error_code error;
    const std::string standard = standardizedPath(std::filesystem::absolute(std::string(path), error).string());
    std::vector<std::string> result;
    for (const auto& part : std::filesystem::path(standard))
        if (!part.empty())
            result.push_back(part.string());
    return result;
}

} // namespace

std::string_view rawValue(SkillScope scope) {
    switch (scope) {
    case SkillScope::builtin: return "builtin";
    case SkillScope::user: return "user";
    case SkillScope::project: return "project";
    }
    return "builtin";
}

std::optional<SkillScope> skillScopeFromRaw(std::string_view raw) {
    for (SkillScope scope : {SkillScope::builtin, SkillScope::user, SkillScope::project})
        if (rawValue(scope) == raw)
            return scope;
    return std::nullopt;
}

std::optional<Skill> Skill::parse(std::string_view markdown, std::string_view directoryName, SkillScope scope,
                                  std::optional<std::string> projectRoot, std::string sourcePath) {
    if (!isValidName(directoryName))
        return std::nullopt;
    const auto split = SlashCommand::splitFrontmatter(markdown);
    Skill skill;
    skill.body = std::string(TextTrim::whitespaceAndNewlines(split.body));
    if (skill.body.empty())
        return std::nullopt;
    const auto& metadata = split.metadata;
    if (const auto description = metadata.find("description"); description != metadata.end())
        skill.description = description->second;
    else
        skill.description = std::string(TextTrim::spacesAndTabs(
            memory::MemoryText::prefixCharacters(SlashCommand::lines(skill.body).front(), kDescriptionCharacters)));
    for (const char* key : {"when-to-use", "when_to_use"}) {
        if (const auto found = metadata.find(key); found != metadata.end() && !skill.whenToUse)
            skill.whenToUse = found->second;
    }
    skill.name = std::string(directoryName);
    skill.markdown = std::string(markdown);
    skill.scope = scope;
    skill.projectRoot = std::move(projectRoot);
    skill.sourcePath = std::move(sourcePath);
    return skill;
}

bool Skill::isValidName(std::string_view name) {
    const auto characters = UnicodeText::characters(name);
    if (characters.empty() || characters.size() > kMaxNameCharacters)
        return false;
    for (std::string_view character : characters) {
        const bool lowercaseLetter =
            UnicodeText::isLetter(first(character)) && UnicodeText::isLowercaseCharacter(character);
        if (!lowercaseLetter && !UnicodeText::isNumeric(first(character)) && character != "-")
            return false;
    }
    return true;
}

std::optional<std::string> Skill::mentionQuery(std::string_view text) {
    const auto characters = UnicodeText::characters(text);
    if (characters.empty() || UnicodeText::isWhiteSpace(first(characters.back())))
        return std::nullopt;
    std::size_t start = characters.size();
    while (start > 0 && !UnicodeText::isWhiteSpace(first(characters[start - 1])))
        --start;
    const std::size_t length = characters.size() - start;
    if (characters[start] != "#" || length > kMaxNameCharacters + 1)
        return std::nullopt;
    std::string query;
    for (std::size_t i = start + 1; i < characters.size(); ++i) {
        const char32_t c = first(characters[i]);
        if (!UnicodeText::isLetter(c) && !UnicodeText::isNumeric(c) && characters[i] != "-")
            return std::nullopt;
        query += characters[i];
    }
    return query;
}

std::string Skill::relativePath(std::string_view base, std::string_view target) {
    const std::vector<std::string> from = components(base);
    const std::vector<std::string> to = components(target);
    std::size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    if (shared < 2)
        return std::string(target);
    std::string result;
    const auto append = [&](const std::string& part) {
        if (!result.empty())
            result += '/';
        result += part;
    };
    for (std::size_t i = shared; i < from.size(); ++i)
        append("..");
    for (std::size_t i = shared; i < to.size(); ++i)
        append(to[i]);
    return result.empty() ? "." : result;
}

} // namespace kelvra
