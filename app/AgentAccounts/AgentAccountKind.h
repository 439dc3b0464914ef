#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class CLIAgent;

// The agent kinds that can run under several logins. The raw value is what every file stores
// for a kind; allAgentAccountKinds gives the order of every per-kind loop.
enum class AgentAccountKind { claude, codex };

inline constexpr std::array<AgentAccountKind, 2> allAgentAccountKinds{AgentAccountKind::claude,
                                                                       AgentAccountKind::codex};

std::string_view rawValue(AgentAccountKind kind);
std::optional<AgentAccountKind> agentAccountKindFromRawValue(std::string_view raw);
std::string_view displayName(AgentAccountKind kind);
// The catalogue entry that is probed and launched for the kind, and the kind of an agent (none
// for agents with a single login).
CLIAgent cliAgent(AgentAccountKind kind);
std::optional<AgentAccountKind> agentAccountKind(CLIAgent agent);
// The variable that points the agent at a configuration folder.
std::string_view environmentVariable(AgentAccountKind kind);
// The agent's own folder directly under the home directory (the system login's folder).
std::string_view homeFolderName(AgentAccountKind kind);
// "KELVRA_MANAGED_" followed by the kind's variable: present in a shell whose variable the
// application manages.
std::string managedMarker(AgentAccountKind kind);

} // namespace kelvra
