#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/CLIAgent.h"

namespace kelvra {

// How the crew reads an agent's free-text choices: which agent command line a worker runs,
// whether the orchestrator runs without approval prompts (and so may start workers that do),
// and the one-line summary of a task. Pure.
class CrewPolicy final {
public:
    CrewPolicy() = delete;

    // Word runs whose presence in a launch command means the agent asks for no approvals.
    using Marker = std::vector<std::string_view>;
    static const std::vector<Marker>& autonomyMarkers(CLIAgent agent);

    // The first non-empty line, without spaces and tabs at its ends; longer than `limit`
    // characters, its first limit − 1 characters, trimmed again, followed by "…".
    static std::string taskSummary(std::string_view text, std::size_t limit);
    // Agents without markers always run unattended (unknown never does); otherwise one marker
    // must occur as consecutive whole words of the command.
    static bool isUnattended(const std::optional<std::string>& command, CLIAgent agent);
    // The agent's unattended launch command, or its plain one.
    static std::string workerLaunchCommand(CLIAgent agent, bool unattended);
    // The agent a text names: exactly by executable, raw value or display name (any case), else
    // the one agent whose squeezed executable or display name begins with the squeezed text (at
    // least three letters or digits). None when nothing or several match.
    static std::optional<CLIAgent> agentMatching(std::string_view text);
};

} // namespace kelvra
