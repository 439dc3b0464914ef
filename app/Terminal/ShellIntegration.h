#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Process/ShellLaunch.h"

namespace kelvra {

// How a pane's shell is started. For zsh and bash it writes a generated startup file that loads
// the user's own configuration first and then marks every prompt and command in the output
// stream: OSC 133 A/B/C/D (D with the exit status), the working directory as OSC 7 (the path
// percent-encoded) and the command line, base64-encoded, as the private OSC 6973 E report. Before
// every command the scripts also bring the agent-account variables in step with the state file
// named by KELVRA_AGENT_ACCOUNTS_STATE. All operations run on the main thread.
class ShellIntegration final {
public:
    using LaunchSpec = ShellLaunchSpec;
    using Environment = std::map<std::string, std::string>;

    ShellIntegration() = delete;

    // SHELL when it names an executable file; else the shell of the user's passwd entry when it
    // is one; else /bin/bash.
    static std::string defaultShellPath();

    // An integrated shell: zsh gets "-il" with ZDOTDIR pointing at the generated .zshrc (the
    // user's ZDOTDIR kept in KELVRA_ORIG_ZDOTDIR), bash gets "--rcfile <generated> -i", any
    // other shell "-il" and no integration.
    static LaunchSpec launchSpec(const std::optional<std::string>& shellPath, const Environment& extraEnvironment);
    // No integration at all, for native-terminal panes: "-il" whatever the shell.
    static LaunchSpec plainLaunchSpec(const std::optional<std::string>& shellPath,
                                      const Environment& extraEnvironment);

    // "<XDG data home>/KelvraIDE/shell-integration[-<profile>]", created when missing.
    static std::filesystem::path integrationDirectory();

    static std::string zshStartupScript();
    static std::string bashStartupScript();

private:
    static Environment commonEnvironment(const Environment& extraEnvironment, bool agentProtocol);
    static bool installOnce(const std::string& script, const std::filesystem::path& file);
};

} // namespace kelvra
