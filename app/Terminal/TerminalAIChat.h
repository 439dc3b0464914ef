#pragma once

#include <QByteArray>

class QKeyEvent;

#include <functional>
#include <string>

namespace kelvra {

// An inline AI chat bound to one terminal pane: it draws itself by writing terminal text into
// the pane (through writeHook, which the application model points at the session's consume) and
// ends through exitHook. The session holds the chat while it runs and shows it as a block (an
// integrated pane) or on the grid (a native-terminal pane). The chat itself, with its messages,
// input buffer and reply task, is built by the AI feature on this interface.
class TerminalAIChat {
public:
    // Where the chat draws: on a native terminal's grid, or as a block of an integrated pane.
    enum class Surface { nativeGrid, block };

    virtual ~TerminalAIChat() = default;

    virtual std::string modelName() const = 0;
    virtual Surface surface() const = 0;
    virtual std::string workingDirectory() const = 0;
    virtual bool isAwaitingReply() const = 0;
    virtual bool hasEnded() const = 0;

    // Writes the opening banner through writeHook: a bold cyan "── Kelvra AI ──" line, the model
    // name dimmed with " · Enter sends · Esc ends", then a prompt mark.
    virtual void begin() = 0;
    // Ends a chat that has not ended: marks it ended, cancels its reply and calls exitHook.
    // Does nothing once ended.
    virtual void abandon() = 0;

    // Offered every key while the chat runs on a grid; true when the chat used it.
    virtual bool handleKey(const QKeyEvent&) { return false; }

    std::function<void(const QByteArray&)> writeHook;
    std::function<void()> exitHook;
};

} // namespace kelvra
