#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "AgentAccounts/AgentAccountLaunchEnvironment.h"
#include "AgentAccounts/AgentAccountSelection.h"
#include "AgentAccounts/AgentAccountsState.h"

namespace kelvra {

// How a pane's shell is pointed at agent logins. The launch environment is applied before the
// shell starts; the shell-state file lets running shells follow a later change of the default
// (the generated shell integration re-reads it before every command). Pure functions.
class AgentAccountEnvironment final {
public:
    AgentAccountEnvironment() = delete;

    static constexpr const char* stateVariable = "KELVRA_AGENT_ACCOUNTS_STATE";

    // What a launch command itself says about a kind's configuration folder.
    struct CommandOverride final {
        enum class Kind {
            folder,  // the command assigns `path` (never empty) to the kind's variable
            cleared, // an empty assignment, `env -u`, or `env -i`: the system login
        };
        Kind kind = Kind::cleared;
        std::string path;

        bool operator==(const CommandOverride&) const = default;
    };

    // The variables for a new pane: the state file's path always; per kind either the pinned
    // login (no marker), the user's own export (left alone, marker removed) or the kind's
    // default (variable and marker set to the same value, the empty marker for the system login).
    static AgentAccountLaunchEnvironment
    launchEnvironment(const AgentAccountsState& state,
                      const std::map<AgentAccountKind, AgentAccountSelection>& pinned,
                      const std::map<std::string, std::string>& inherited,
                      const std::filesystem::path& stateFile);

    // The folder that the user, not the application, put into the environment for a kind.
    static std::optional<std::string> userExport(AgentAccountKind kind,
                                                 const std::map<std::string, std::string>& environment);

    // One "kind=directory" line per kind (claude, then codex), each ended by a line feed;
    // nothing after "=" when the system login is the default.
    static std::string shellState(const AgentAccountsState& state);

    // Reads the leading assignments and `env` prefix of a command line (split with shellWords);
    // the last word that touches the kind's variable wins. None when the command says nothing.
    static std::optional<CommandOverride> commandOverride(AgentAccountKind kind, std::string_view command);
};

} // namespace kelvra
