#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// What an agent reports through a hook event; the raw value is the wire name.
enum class CLIAgentEventType {
    sessionStart,
    promptSubmit,
    toolComplete,
    stop,
    permissionRequest,
    permissionReplied,
    questionAsked,
    idlePrompt,
};

std::optional<CLIAgentEventType> cliAgentEventTypeFromWireName(std::string_view name);
std::string_view wireName(CLIAgentEventType type);

// One agent hook event, read from an OSC 777 "notify" sequence in a pane's output:
//   ESC ] 777 ; notify ; warp://cli-agent ; {"v":1,"agent":"claude","event":"stop",...} BEL
// Everything in it comes from the terminal stream and so from whatever program runs in the
// pane: its texts are plain text for display (never markup) and each is cut to fieldLimit bytes.
struct CLIAgentEvent final {
    static constexpr std::string_view title = "warp://cli-agent";
    static constexpr std::size_t fieldLimit = 4096;

    CLIAgentEventType type = CLIAgentEventType::sessionStart;
    std::optional<std::string> agent; // by convention a command prefix ("claude", "codex", …)
    std::optional<std::string> sessionID;
    std::optional<std::string> query;
    std::optional<std::string> response;
    std::optional<std::string> summary;
    std::optional<std::string> toolName;
    // The tool input's command, else its file path.
    std::optional<std::string> toolInputPreview;

    bool operator==(const CLIAgentEvent&) const = default;

    // The OSC text after "777;": "notify;<title>;<body>", split at the first two ";" only, so
    // the JSON body may hold ";" itself. None for anything that is not an agent event of a
    // version this reader knows.
    static std::optional<CLIAgentEvent> parse(std::string_view osc777);
    // The second step on an already split title and JSON body.
    static std::optional<CLIAgentEvent> parse(std::string_view title, std::string_view body);
};

} // namespace kelvra
