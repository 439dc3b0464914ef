#pragma once

#include <string_view>

namespace kelvra {

// Which composer lines go to the Claude command line rather than to the shell as a command.
namespace BareShellPromptRouting {

// Whether any word (split at white space) starts with "@" and ends with "SKILL.md": a mention of
// a skill file, which only an agent can read.
bool containsSkillMention(std::string_view text);

} // namespace BareShellPromptRouting
} // namespace kelvra
