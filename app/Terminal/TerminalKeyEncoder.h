#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <string>

class QKeyEvent;

namespace kelvra {

// One key press as the encoder needs it.
struct TerminalKeyPress final {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;            // what the key types with its modifiers
    QString unmodifiedText;  // what it types without Alt (the same on most Linux layouts)

    static TerminalKeyPress fromEvent(const QKeyEvent& event);
};

// Terminal modes that change what keys send.
struct TerminalKeyModes final {
    // DECCKM (mode 1): arrows, Home and End send their SS3 forms (ESC O A), which full-screen
    // programs using the terminal description's key strings expect.
    bool applicationCursorKeys = false;
};

// Turns one key press into the bytes a terminal program expects, for the views that pass keys
// straight to the program (the full-screen grid and the command passthrough bar). Physical keys
// map as Ctrl = control (Ctrl-C is 0x03), Alt = Meta (ESC prefix). Stateless; main thread.
namespace KeyEncoder {

// None when the key sends nothing (a dead key, a bare modifier); the view then treats the key as
// not handled.
std::optional<std::string> encode(const TerminalKeyPress& press, TerminalKeyModes modes = {});

// Whether a chord belongs to the application while a terminal grid or raw key passthrough has the
// keyboard: there Ctrl alone goes to the program, and the application's Ctrl+<key> actions are
// reached with Ctrl+Shift+<key>.
bool isApplicationChord(Qt::KeyboardModifiers modifiers);

// Whether the program keeps a chord there even where the application binds it: a key alone or
// with Shift, Alt (the terminal's Meta) or Ctrl on its own. Any other chord (Meta held, or Ctrl
// with Alt) goes to the application's shortcuts first and reaches the program when none has it.
bool isProgramChord(Qt::KeyboardModifiers modifiers);

} // namespace KeyEncoder
} // namespace kelvra
