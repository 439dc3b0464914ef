#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Where a skill was found. Shown to the user as "built-in", "personal" and "project".
enum class SkillScope { builtin, user, project };

std::string_view rawValue(SkillScope scope);
std::optional<SkillScope> skillScopeFromRaw(std::string_view raw);

// One skill: a folder named after the skill that holds a SKILL.md, a playbook an agent loads.
// Identified by the resolved path of its SKILL.md.
struct Skill {
    std::string name; // the folder's name; always passes isValidName
    std::string description;
    std::optional<std::string> whenToUse;
    std::string body;     // after the front matter, trimmed; never empty
    std::string markdown; // the whole file as read
    SkillScope scope = SkillScope::builtin;
    std::optional<std::string> projectRoot; // project skills only
    std::string sourcePath;                 // absolute, links resolved

    const std::string& id() const { return sourcePath; }
    bool operator==(const Skill&) const = default;

    // The skill of one SKILL.md, or none when the folder name fails the rule or the body is empty.
    // The description is the front matter's, else the body's first line cut to 160 characters.
    static std::optional<Skill> parse(std::string_view markdown, std::string_view directoryName, SkillScope scope,
                                      std::optional<std::string> projectRoot, std::string sourcePath);

    // 1 to 64 characters, each a lower-case letter, a number or "-".
    static bool isValidName(std::string_view name);

    // The "#" mention being typed at the end of the text (without its "#", possibly empty), or none
    // once the text ends in white space or its last word is no mention.
    static std::optional<std::string> mentionQuery(std::string_view text);

    // `target` written relative to the folder `base` (both standardised, links not resolved);
    // `target` unchanged when they share no more than the root; "." for the same folder.
    static std::string relativePath(std::string_view base, std::string_view target);
};

} // namespace kelvra
