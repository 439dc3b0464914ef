#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace kelvra {

// The keys the prompt classifier tells apart; every other key is `other`.
enum class PromptKey {
    returnKey,
    keypadEnter,
    deleteBackward,
    deleteForward,
    escape,
    leftArrow,
    rightArrow,
    downArrow,
    upArrow,
    home,
    end,
    pageUp,
    pageDown,
    other,
};

// Modifier flags as the classifier understands them. `command` is an application shortcut
// chord, `control` a control chord that goes to the program in the pane.
enum PromptModifier : std::uint8_t {
    promptModifierNone = 0,
    promptModifierCommand = 1,
    promptModifierControl = 2,
    promptModifierOption = 4,
    promptModifierShift = 8,
};

// One key typed into a pane, as far as the agent's prompt is concerned: text added to the
// draft, a deletion, a submit, a cleared draft or screen, some other key, or a key that does not
// touch the prompt at all (`passive`: shortcuts and cursor movement).
struct PromptKeystroke final {
    enum class Kind { text, backspace, submit, clearDraft, clear, other, passive };

    Kind kind = Kind::other;
    QString text; // for `text` only

    static PromptKeystroke typed(QString characters) { return {Kind::text, std::move(characters)}; }
    static PromptKeystroke of(Kind kind) { return {kind, {}}; }

    bool operator==(const PromptKeystroke&) const = default;

    static PromptKeystroke classify(PromptKey key, std::uint8_t modifiers, const std::optional<QString>& characters,
                                    const std::optional<QString>& charactersIgnoringModifiers);

    // From a key event of a terminal pane. Ctrl on its own is the terminal's control chord
    // (Ctrl+C, Ctrl+U reach the program); Ctrl+Shift and the Meta key are the application's
    // shortcut chords there, so they count as `command`.
    static PromptKeystroke fromKeyEvent(const QKeyEvent& event);
};

} // namespace kelvra
