#include "AgentAccounts/AgentAccountKind.h"

#include "Agents/CLIAgent.h"

namespace kelvra {

std::string_view rawValue(AgentAccountKind kind) {
    return kind == AgentAccountKind::claude ? "claude" : "codex";
}

std::optional<AgentAccountKind> agentAccountKindFromRawValue(std::string_view raw) {
    for (AgentAccountKind kind : allAgentAccountKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string_view displayName(AgentAccountKind kind) {
    return kind == AgentAccountKind::claude ? "Claude Code" : "Codex";
}

CLIAgent cliAgent(AgentAccountKind kind) {
    return kind == AgentAccountKind::claude ? CLIAgent::claude : CLIAgent::codex;
}

std::optional<AgentAccountKind> agentAccountKind(CLIAgent agent) {
    for (AgentAccountKind kind : allAgentAccountKinds)
        if (cliAgent(kind) == agent)
            return kind;
    return std::nullopt;
}

std::string_view environmentVariable(AgentAccountKind kind) {
    return kind == AgentAccountKind::claude ? "CLAUDE_CONFIG_DIR" : "CODEX_HOME";
}

std::string_view homeFolderName(AgentAccountKind kind) {
    return kind == AgentAccountKind::claude ? ".claude" : ".codex";
}

std::string managedMarker(AgentAccountKind kind) {
    return "KELVRA_MANAGED_" + std::string(environmentVariable(kind));
}

} // namespace kelvra
