#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/StoreJson.h"

namespace kelvra {

// Merges hook commands into Claude Code's user settings file so that Claude Code prints its agent
// events (prompt submitted, permission and question waits, idle, tool done, turn stopped) into its
// own terminal as OSC 777 sequences, which the pane's tracker reads. The agents settings page
// starts the install and shows the returned message; the isolated-workspace presets reuse the
// configuration. Stateless; synchronous file work.
class AgentEventHooksInstaller final {
public:
    AgentEventHooksInstaller() = delete;

    struct Result final {
        bool installed = false; // true only when the file was written
        std::string message;

        bool operator==(const Result&) const = default;
    };

    // $CLAUDE_HOME/settings.json when CLAUDE_HOME is set and not empty, else ~/.claude/settings.json.
    // None for a relative CLAUDE_HOME, which would name a folder under whatever the application's
    // working directory happens to be.
    static std::optional<std::filesystem::path> defaultSettingsURL();

    // Claude Code hook event name -> its matcher entries, each {"hooks": [{"type": "command",
    // "command": ...}], "matcher": ...}.
    static Json hookConfiguration();

    // The shell command that writes one event to the controlling terminal and exits 0 whatever
    // happens (no terminal, no printf), silently: printf '\033]777;notify;warp://cli-agent;<body>\007'.
    static std::string eventCommand(std::string_view event, std::optional<std::string_view> summary);

    // At the default location; a relative CLAUDE_HOME is refused with a message, nothing written.
    static Result installClaudeHooks();
    // Keeps every other member and every hook of the user's; replaces the entries of ours (found
    // by the "warp://cli-agent" marker in a command). A file that cannot be read or parsed is left
    // untouched. The first install keeps a copy of the file as it was beside it (mode 0600). A
    // settings file that is a link stays one: the file it points to is replaced.
    static Result installClaudeHooks(const std::filesystem::path& settingsURL);
};

} // namespace kelvra
