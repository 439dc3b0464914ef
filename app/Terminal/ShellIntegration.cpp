#include "Terminal/ShellIntegration.h"

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/ProcessEnvironment.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr const char* zshScript = R"ZSH(# Kelvra IDE shell integration (generated — do not edit).
# Restore the user's ZDOTDIR and source their real configuration first.
if [[ -n "$KELVRA_ORIG_ZDOTDIR" ]]; then
    ZDOTDIR="$KELVRA_ORIG_ZDOTDIR"
else
    ZDOTDIR="$HOME"
fi
unset KELVRA_ORIG_ZDOTDIR
if [[ -f "$ZDOTDIR/.zshenv" ]]; then source "$ZDOTDIR/.zshenv"; fi
if [[ -f "$ZDOTDIR/.zprofile" ]]; then source "$ZDOTDIR/.zprofile"; fi
if [[ -f "$ZDOTDIR/.zshrc" ]]; then source "$ZDOTDIR/.zshrc"; fi

# Semantic prompt marks (OSC 133) + cwd reporting (OSC 7).
# The directory is percent-encoded so that spaces, "%" and non-ASCII names arrive exactly.
__kelvra_urlencode() {
    emulate -L zsh
    local LC_ALL=C __s="$1" __c __i
    typeset -g __kelvra_encoded=
    for (( __i = 1; __i <= ${#__s}; __i++ )); do
        __c=${__s[__i]}
        case "$__c" in
            ([a-zA-Z0-9/._~-]) __kelvra_encoded+="$__c" ;;
            (*) printf -v __c '%%%02X' "'$__c"; __kelvra_encoded+="$__c" ;;
        esac
    done
}
__kelvra_report_cwd() {
    emulate -L zsh
    __kelvra_urlencode "$PWD"
    printf '\e]7;file://%s%s\a' "$HOST" "$__kelvra_encoded"
}
__kelvra_minimal_prompt() {
    # Prompt themes from the user's configuration reset the prompt in their own hooks; the
    # application draws its own prompt, so the shell's prompt is the B mark and nothing visible.
    PS1=$'%{\e]133;B\a%}'
    PS2=''
    PROMPT_EOL_MARK=''
}
__kelvra_precmd() {
    local __exit=$?
    emulate -L zsh
    if [[ -n "$__kelvra_ran_command" ]]; then
        printf '\e]133;D;%s\a' "$__exit"
        unset __kelvra_ran_command
    fi
    __kelvra_report_cwd
    printf '\e]133;A\a'
    __kelvra_minimal_prompt
}
__kelvra_preexec() {
    emulate -L zsh
    typeset -g __kelvra_ran_command=1
    # The exact command line goes out in base64, safe against semicolons and escapes, so that
    # blocks are labelled even when another integration's marks interleave.
    printf '\e]6973;E;%s\a' "$(printf %s "$1" | /usr/bin/base64 | tr -d '\n')"
    printf '\e]133;C\a'
}
# Keeps the agent-account variables on the account chosen in the state file, unless the pane
# is pinned (no marker) or the user changed the variable. Values are assigned as data only.
__kelvra_account_sync() {
    emulate -L zsh
    local state line kind value var marker current
    state="${KELVRA_AGENT_ACCOUNTS_STATE-}"
    [[ -n "$state" && -f "$state" && -r "$state" ]] || return 0
    while IFS= read -r line || [[ -n "$line" ]]; do
        [[ "$line" == *=* ]] || continue
        kind="${line%%=*}"
        value="${line#*=}"
        case "$kind" in
            (claude) var=CLAUDE_CONFIG_DIR ;;
            (codex) var=CODEX_HOME ;;
            (*) continue ;;
        esac
        marker="KELVRA_MANAGED_$var"
        if [[ -z "${(P)marker+set}" ]]; then
            current="${(P)var-}"
            if [[ -n "$current" && "$current" == "${state%/*}/"* && ! -d "$current" ]]; then
                unset "$var"
            fi
            continue
        fi
        [[ "${(P)var-}" == "${(P)marker}" ]] || continue
        if [[ -n "$value" ]]; then
            typeset -gx "$var=$value"
        else
            unset "$var"
        fi
        typeset -gx "$marker=$value"
    done < "$state"
    return 0
}
autoload -Uz add-zsh-hook
add-zsh-hook precmd __kelvra_precmd
add-zsh-hook preexec __kelvra_preexec
add-zsh-hook preexec __kelvra_account_sync
__kelvra_minimal_prompt
__kelvra_report_cwd)ZSH";

constexpr const char* bashScript = R"BASH(# Kelvra IDE shell integration (generated — do not edit).
if [ -f /etc/bashrc ]; then . /etc/bashrc; fi
if [ -f /etc/bash.bashrc ]; then . /etc/bash.bashrc; fi
if [ -f "$HOME/.bashrc" ]; then . "$HOME/.bashrc"; fi

# The directory is percent-encoded so that spaces, "%" and non-ASCII names arrive exactly.
__kelvra_urlencode() {
    local LC_ALL=C __s="$1" __c __i
    __kelvra_encoded=
    for (( __i = 0; __i < ${#__s}; __i++ )); do
        __c=${__s:__i:1}
        case "$__c" in
            [a-zA-Z0-9/._~-]) __kelvra_encoded+="$__c" ;;
            *) printf -v __c '%%%02X' "'$__c"; __kelvra_encoded+="$__c" ;;
        esac
    done
}
__kelvra_report_cwd() {
    __kelvra_urlencode "$PWD"
    printf '\e]7;file://%s%s\a' "$HOSTNAME" "$__kelvra_encoded"
}
__kelvra_precmd() {
    local __exit=$?
    __kelvra_in_prompt=1
    if [ -n "${__kelvra_ran_command-}${__kelvra_line_report-}" ]; then
        printf '\e]133;D;%s\a' "$__exit"
    fi
    unset __kelvra_ran_command __kelvra_line_report
    # The history number at the prompt: a line read later that moved it was saved to history.
    __kelvra_history_mark="${HISTCMD-}"
    __kelvra_report_cwd
    printf '\e]133;A\a'
}
__kelvra_prompt_done() {
    __kelvra_in_prompt=
}
# Keeps the agent-account variables on the account chosen in the state file, unless the pane
# is pinned (no marker) or the user changed the variable. Values are assigned as data only.
__kelvra_account_sync() {
    local state line kind value var marker current
    state="${KELVRA_AGENT_ACCOUNTS_STATE-}"
    [[ -n "$state" && -f "$state" && -r "$state" ]] || return 0
    while IFS= read -r line || [[ -n "$line" ]]; do
        [[ "$line" == *=* ]] || continue
        kind="${line%%=*}"
        value="${line#*=}"
        case "$kind" in
            claude) var=CLAUDE_CONFIG_DIR ;;
            codex) var=CODEX_HOME ;;
            *) continue ;;
        esac
        marker="KELVRA_MANAGED_$var"
        if [[ -z "${!marker+set}" ]]; then
            current="${!var-}"
            if [[ -n "$current" && "$current" == "${state%/*}/"* && ! -d "$current" ]]; then
                unset "$var"
            fi
            continue
        fi
        [[ "${!var-}" == "${!marker}" ]] || continue
        if [[ -n "$value" ]]; then
            export "$var=$value"
        else
            unset "$var"
        fi
        export "$marker=$value"
    done < "$state"
    return 0
}
__kelvra_preexec() {
    [ -n "${COMP_LINE-}" ] && return
    # The prompt commands, the user's included, are never the user's command.
    [ -n "${__kelvra_in_prompt-}" ] && return
    [ "$BASH_COMMAND" = "__kelvra_precmd" ] && return
    if [ -z "${__kelvra_ran_command-}" ]; then
        __kelvra_ran_command=1
        __kelvra_account_sync
        # Reported already while the line was read.
        [ -n "${__kelvra_line_report-}" ] && return
        printf '\e]6973;E;%s\a' "$(printf %s "$BASH_COMMAND" | /usr/bin/base64 | tr -d '\n')"
        printf '\e]133;C\a'
    fi
}
# The line is reported from PS0, which bash expands after reading it and before running it: the
# DEBUG trap sees only the first simple command ("echo a" of "echo a; echo b"), and a line whose
# first command is a subshell, "(cd src && make)", runs no trap in this shell before the
# subshell writes its output. The line itself comes from the history; when it was not saved
# there (ignorespace, ignoredups, history off) the DEBUG trap's first command is all that is
# known. Runs in a command substitution: output only.
__kelvra_history_entry='^[[:space:]]*[0-9]+[* ] (.*)$'
__kelvra_line_start() {
    [ -n "${HISTCMD-}" ] && [ "$HISTCMD" != "${__kelvra_history_mark-}" ] || return 0
    local __entry
    __entry="$(HISTTIMEFORMAT= builtin history 1)"
    [[ "$__entry" =~ $__kelvra_history_entry ]] || return 0
    __entry="${BASH_REMATCH[1]}"
    printf '\e]6973;E;%s\a' "$(printf %s "$__entry" | /usr/bin/base64 | tr -d '\n')"
    printf '\e]133;C\a'
}
__kelvra_user_prompt_command() {
    local IFS=$'\n'
    __kelvra_prompt_command="${PROMPT_COMMAND[*]-}"
}
__kelvra_user_prompt_command
unset -f __kelvra_user_prompt_command
unset PROMPT_COMMAND
PROMPT_COMMAND=__kelvra_precmd
if [ -n "$__kelvra_prompt_command" ]; then PROMPT_COMMAND+=$'\n'"$__kelvra_prompt_command"; fi
PROMPT_COMMAND+=$'\n'__kelvra_prompt_done
unset __kelvra_prompt_command
PS1='\[\e]133;B\a\]'
PS2=''
# The expansion keeps what PS0 printed, so that the DEBUG trap and the end mark know of it.
if (( BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4) )) && shopt -q promptvars; then
    PS0='${__kelvra_line_report:=$(__kelvra_line_start)}'
fi
__kelvra_report_cwd
# Installed last, so that nothing above counts as the user's first command.
trap '__kelvra_preexec' DEBUG)BASH";

std::mutex g_installLock;
std::map<fs::path, bool>& installedScripts() {
    static std::map<fs::path, bool> installed;
    return installed;
}

// A relative path would be resolved against each pane's own directory.
bool isExecutableShell(const std::string& path) {
    std::error_code ec;
    return path.starts_with('/') && fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string passwdShell() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return {};
    return found->pw_shell;
}

std::string lastPathComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string ShellIntegration::zshStartupScript() {
    return zshScript;
}

std::string ShellIntegration::bashStartupScript() {
    return bashScript;
}

std::string ShellIntegration::defaultShellPath() {
    // The user's own choice first: a stale SHELL (a shell since uninstalled) or a passwd entry
    // naming a missing shell falls through to the next source instead of failing to start.
    if (const char* shell = std::getenv("SHELL"); shell && isExecutableShell(shell))
        return shell;
    if (std::string shell = passwdShell(); isExecutableShell(shell))
        return shell;
    return "/bin/bash";
}

ShellIntegration::Environment ShellIntegration::commonEnvironment(const Environment& extraEnvironment,
                                                                  bool agentProtocol) {
    Environment environment = ProcessEnvironment::current().variables();
    applyTerminalVariables(environment, agentProtocol);
    return ProcessEnvironment(std::move(environment)).apply(extraEnvironment).variables();
}

fs::path ShellIntegration::integrationDirectory() {
    fs::path dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        dataHome = xdg;
    else
        dataHome = DataPaths::homeDirectory() / ".local" / "share";
    std::string name = "shell-integration";
    if (const auto profile = DataPaths::activeProfile())
        name += "-" + *profile;
    const fs::path directory = dataHome / "KelvraIDE" / name;
    std::error_code ec;
    fs::create_directories(directory, ec);
    return directory;
}

bool ShellIntegration::installOnce(const std::string& script, const fs::path& file) {
    std::lock_guard guard(g_installLock);
    if (const auto known = installedScripts().find(file); known != installedScripts().end())
        return known->second;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    bool installed = true;
    const auto current = DataPaths::readBounded(file, script.size() + 1);
    if (!current || *current != script) {
        try {
            DataPaths::writeAtomically(script, file);
        } catch (const FileError&) {
            installed = false;
        }
    }
    installedScripts()[file] = installed;
    return installed;
}

ShellIntegration::LaunchSpec ShellIntegration::launchSpec(const std::optional<std::string>& shellPath,
                                                          const Environment& extraEnvironment) {
    LaunchSpec spec;
    spec.executable = shellPath ? *shellPath : defaultShellPath();
    spec.environment = commonEnvironment(extraEnvironment, true);
    const std::string name = lastPathComponent(spec.executable);
    spec.arguments = {"-il"};
    // A startup file that could not be written leaves a plain login shell, so that at least the
    // user's own configuration loads.
    if (name == "zsh") {
        const fs::path directory = integrationDirectory() / "zsh";
        if (installOnce(zshStartupScript(), directory / ".zshrc")) {
            const auto userDirectory = spec.environment.find("ZDOTDIR");
            spec.environment["KELVRA_ORIG_ZDOTDIR"] =
                userDirectory == spec.environment.end() ? std::string() : userDirectory->second;
            spec.environment["ZDOTDIR"] = directory.string();
            spec.integrated = true;
        }
    } else if (name == "bash") {
        const fs::path file = integrationDirectory() / "bash" / "kelvra.bashrc";
        if (installOnce(bashStartupScript(), file)) {
            spec.arguments = {"--rcfile", file.string(), "-i"};
            spec.integrated = true;
        }
    }
    return spec;
}

ShellIntegration::LaunchSpec ShellIntegration::plainLaunchSpec(const std::optional<std::string>& shellPath,
                                                               const Environment& extraEnvironment) {
    LaunchSpec spec;
    spec.executable = shellPath ? *shellPath : defaultShellPath();
    spec.arguments = {"-il"};
    spec.environment = commonEnvironment(extraEnvironment, false);
    return spec;
}

} // namespace kelvra
