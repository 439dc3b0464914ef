#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "Agents/CLIAgent.h"
#include "Agents/PromptKeystroke.h"
#include "Input/PassthroughSkillMention.h"
#include "Terminal/TerminalOutputText.h"

class QKeyEvent;
class QMimeData;

namespace kelvra {

class TerminalSession;

// Decides what a key press on the live grid does: scrollback navigation, copy, paste, the
// in-terminal AI chat, skill mentions, or bytes for the program. Widget-free: the grid view
// hands it the session and its own state for each key. Ctrl alone belongs to the program, so the
// copy, paste and scrollback chords are Ctrl+Shift ones; other Ctrl+Shift chords are declined so
// that they reach the application's actions.
class GridKeyHandler final {
public:
    struct Context {
        TerminalSession* session = nullptr;
        // The agent command line running in the pane, if any.
        std::optional<CLIAgent> agent;
        const std::optional<GridSelection>* selection = nullptr;
        PassthroughSkillMention* skillMention = nullptr;
        PassthroughSkillMention::Handlers mentionHandlers;
        std::function<void()> onTypedInput;
        std::function<void(const PromptKeystroke&)> onKeystroke;
        // The clipboard's contents now; none when it is empty.
        std::function<const QMimeData*()> clipboard;
        // The text of an image paste (escaped paths), none when the clipboard holds no image.
        std::function<std::optional<QString>(const QMimeData&)> imagePaste;
        std::function<void(const QString&)> copyText;
    };

    // True when the key was consumed.
    static bool handleKey(const QKeyEvent& event, const Context& context);
};

} // namespace kelvra
