#include "SlashCommands/AgentCommandTarget.h"

namespace kelvra {

const AgentCommandTargetInfo& info(AgentCommandTarget target) {
    static const AgentCommandTargetInfo table[] = {
        {"codex", "Codex", ".codex", ".codex/prompts", std::nullopt, false},
        {"droid", "Droid", ".factory", ".factory/commands", ".factory/commands", false},
        {"gemini", "Gemini", ".gemini", ".gemini/commands", ".gemini/commands", true},
        {"openCode", "OpenCode", ".config/opencode", ".config/opencode/command", ".opencode/command", false},
    };
    return table[static_cast<int>(target)];
}

} // namespace kelvra
