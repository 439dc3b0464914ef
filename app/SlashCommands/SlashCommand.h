#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

enum class SlashCommandScope { user, project };

std::string_view rawValue(SlashCommandScope scope);
std::optional<SlashCommandScope> slashCommandScopeFromRaw(std::string_view raw);

// One imported slash command: a Markdown file of a commands folder whose body is a prompt
// template. Identified by the resolved path of its file.
struct SlashCommand {
    std::string name;                     // the file name without its last extension
    std::optional<std::string> commandNamespace; // folder below the commands folder ("git/review")
    std::string description;
    std::optional<std::string> argumentHint;
    std::string body; // trimmed of white space; never empty for an imported command
    SlashCommandScope scope = SlashCommandScope::user;
    std::optional<std::string> projectRoot; // project commands only
    std::string sourcePath;                 // absolute, links resolved

    const std::string& id() const { return sourcePath; }
    bool operator==(const SlashCommand&) const = default;

    // A Markdown file's front matter (lower-cased keys to unquoted values) and the text after it.
    struct Frontmatter {
        std::map<std::string, std::string> metadata;
        std::string body;
    };
    // Reads the "---" block at the top of a command or SKILL.md file: "key: value" lines only, no
    // YAML beyond that. Without a well-formed block the whole text is the body.
    static Frontmatter splitFrontmatter(std::string_view text);

    // The text cut at every line feed that is a character of its own (not the LF of a CR LF
    // pair), empty lines kept.
    static std::vector<std::string_view> lines(std::string_view text);

    // The body with $ARGUMENTS and $1...$9 filled from the arguments; arguments that no
    // placeholder takes are appended after a blank line.
    std::string expandedPrompt(std::string_view arguments) const;
};

} // namespace kelvra
