#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Agents/CLIAgentEvent.h"
#include "Terminal/AnsiToken.h"
#include "Terminal/TerminalQueryResponder.h"
#include "Theme/Color.h"

namespace kelvra {

// Turns the OSC commands and terminal queries in one pane's output into what the pane does:
// titles (OSC 0, 2), working-directory reports (7), notifications (9, 777 notify), colour
// queries (10, 11, 12), clipboard writes (52), semantic prompt marks (133), agent events (777),
// command reports (6973), and the status, cursor-position and device-attribute queries (DSR,
// DA). Decodes and answers; what a command changes is the target's business. Owned by the
// session, which is its target. Everything here was written by whatever runs in the pane, so a
// malformed command is dropped.
class TerminalOscHandler final {
public:
    // A semantic prompt mark: "A" prompt start, "B" input start, "C" command start, "D" command
    // end (with its exit code; 0 when absent or malformed).
    struct PromptMark final {
        std::string_view kind;
        std::int32_t exitCode = 0;
    };

    class Target {
    public:
        virtual ~Target() = default;
        // OSC 0 and 2: the title as received, capped in length; empty clears it.
        virtual void titleReceived(const std::string& title) = 0;
        // OSC 7: the path of a file URL.
        virtual void workingDirectoryReported(std::string path) = 0;
        // OSC 9 and OSC 777 notify: the body, capped in length.
        virtual void notificationReceived(const std::string& body) = 0;
        // OSC 52: the text to copy, never empty (reads are never answered).
        virtual void clipboardReceived(const std::string& text) = 0;
        virtual void promptMarkReceived(const PromptMark& mark) = 0;
        virtual void agentEventReceived(const CLIAgentEvent& event) = 0;
        // OSC 6973: the command line the shell is about to run.
        virtual void commandReported(std::string command) = 0;
        // (foreground, background) for the colour queries.
        virtual std::pair<Color, Color> queryColors() = 0;
        virtual TerminalQueryResponder::CursorPosition cursorPosition() = 0;
        // An answer for the program.
        virtual void reply(const std::string& bytes) = 0;
    };

    explicit TerminalOscHandler(Target& target) : m_target(target) {}

    // The payload of one OSC string.
    void handleOsc(std::string_view payload);
    // A CSI sequence: true when it was a query and was answered (it then goes no further).
    bool answerQuery(const AnsiToken& token);

private:
    void answerColorQuery(std::int64_t number, std::string_view argument);
    void handleOsc777(std::string_view argument);

    Target& m_target;
};

} // namespace kelvra
