#pragma once

#include <map>
#include <string>
#include <vector>

// Header-only: the shell integration and the isolated workspaces both describe how a pane's child
// starts, and the pseudo-terminal runs that description.

namespace kelvra {

// How a pane's pseudo-terminal starts its child: the executable, the arguments after the program
// name (the pseudo-terminal puts the executable path first) and the child's complete environment.
struct ShellLaunchSpec final {
    std::string executable;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    // True when the shell will report prompts and commands (OSC 133, OSC 7, OSC 6973). A pane
    // whose shell has no integration (fish, sh, a startup file that could not be written) must
    // be shown as a native terminal, or its output would wait for marks that never come.
    bool integrated = false;

    bool operator==(const ShellLaunchSpec&) const = default;
};

// Sets the variables every pane's child gets. LANG is kept when present, even empty.
inline void applyTerminalVariables(std::map<std::string, std::string>& environment, bool agentProtocol) {
    environment["TERM"] = "xterm-256color";
    environment["COLORTERM"] = "truecolor";
    environment["TERM_PROGRAM"] = "KelvraIDE";
    environment["KELVRA_TERMINAL"] = "1";
    if (agentProtocol)
        environment["WARP_CLI_AGENT_PROTOCOL_VERSION"] = "1";
    environment.try_emplace("LANG", "en_US.UTF-8");
}

} // namespace kelvra
