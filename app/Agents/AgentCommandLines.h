#pragma once

#include <array>
#include <string_view>

// What the application relies on of the two agent command lines it manages beyond launching
// them: flags, configuration folders, the variables that override a folder's login, the login
// commands, the hook points of Claude Code and the window title of Codex. Everything that starts,
// probes or configures these programs takes the names from here.
namespace kelvra::AgentCommandLines {

namespace Claude {

inline constexpr std::string_view executable = "claude";
inline constexpr std::string_view skipPermissionsFlag = "--dangerously-skip-permissions";
// The folder holding the whole login and state; without it ~/.claude and ~/.claude.json.
inline constexpr std::string_view configDirectoryVariable = "CLAUDE_CONFIG_DIR";
inline constexpr std::string_view defaultConfigDirectory = ".claude";
inline constexpr std::string_view defaultStateFile = ".claude.json";
// Members of the state file that are merged between logins.
inline constexpr std::array<std::string_view, 3> mergedStateMembers{"mcpServers", "theme", "hasCompletedOnboarding"};
// Variables that make Claude Code ignore any folder's login.
inline constexpr std::array<std::string_view, 4> loginOverrideVariables{
    "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN", "ANTHROPIC_PROFILE", "CLAUDE_SECURESTORAGE_CONFIG_DIR"};
// Used only after asking the user.
inline constexpr std::string_view apiKeyVariable = "ANTHROPIC_API_KEY";
// Removed from the environment of every probe so a probe never thinks it runs inside Claude.
inline constexpr std::string_view nestedSessionVariable = "CLAUDECODE";

inline constexpr std::array<std::string_view, 2> loginArguments{"auth", "login"};
inline constexpr std::array<std::string_view, 2> logoutArguments{"auth", "logout"};
// Answers {"loggedIn", "email", "orgName", "subscriptionType", "loginExpiresAt"}; exit 0 when signed in.
inline constexpr std::array<std::string_view, 3> statusArguments{"auth", "status", "--json"};

// The user settings file (in $CLAUDE_HOME, else ~/.claude) and its hook points.
inline constexpr std::string_view settingsHomeVariable = "CLAUDE_HOME";
inline constexpr std::string_view settingsFileName = "settings.json";
inline constexpr std::array<std::string_view, 5> hookEvents{"UserPromptSubmit", "Notification", "PreToolUse",
                                                            "PostToolUse", "Stop"};
inline constexpr std::string_view permissionPromptMatcher = "permission_prompt";
inline constexpr std::string_view idlePromptMatcher = "idle_prompt";
inline constexpr std::string_view askUserQuestionMatcher = "AskUserQuestion";

} // namespace Claude

namespace Codex {

inline constexpr std::string_view executable = "codex";
inline constexpr std::string_view bypassApprovalsFlag = "--dangerously-bypass-approvals-and-sandbox";
inline constexpr std::string_view configDirectoryVariable = "CODEX_HOME";
inline constexpr std::string_view defaultConfigDirectory = ".codex";
inline constexpr std::string_view credentialsFile = "auth.json";
inline constexpr std::array<std::string_view, 3> loginOverrideVariables{
    "CODEX_ACCESS_TOKEN", "OPENAI_FEDERATION_RULE_ID", "OPENAI_IDENTITY_TOKEN_FILE"};

inline constexpr std::array<std::string_view, 1> loginArguments{"login"};
inline constexpr std::array<std::string_view, 1> logoutArguments{"logout"};
// Exit 0 means signed in.
inline constexpr std::array<std::string_view, 2> statusArguments{"login", "status"};

// With the title override of its unattended launch line, Codex titles its window
// "codex | <run state>".
inline constexpr std::string_view titlePrefix = "codex | ";
inline constexpr std::array<std::string_view, 5> runStates{"Starting", "Ready", "Working", "Thinking", "Waiting"};

} // namespace Codex

} // namespace kelvra::AgentCommandLines
