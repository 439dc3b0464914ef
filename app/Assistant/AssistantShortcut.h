#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Input/KeyChord.h"
#include "core/StoreJson.h"

class QKeyEvent;

namespace kelvra {

// The chord that shows and hides the Kesta bar, kept in the settings as assistantBarShortcut.
// `key` is the pressed key's character, lower-cased (" " for the space bar); `modifiers` holds
// only the stored chord bits (ModifierFlag). The default is Control + Space (Meta+Space here).
struct AssistantShortcut final {
    std::string key = " ";
    std::uint64_t modifiers = ModifierFlag::control;

    // With command held these keys are refused: their command chords belong to the system.
    static constexpr std::array<std::string_view, 4> reservedCommandKeys{"q", "w", "h", "m"};

    // Whether a stored chord may be used: one character with control, option or command.
    bool isAcceptable() const;
    bool isDefault() const { return *this == AssistantShortcut{}; }

    // Whether a key press is this chord: the same four chord bits (other bits ignored) and the
    // same lower-cased character.
    bool matches(const QKeyEvent& event) const;
    bool matchesKeyPress(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text = {}) const;

    // The chord of a key press, or none: special keys (arrows, function keys, Return, Tab,
    // Backspace, Escape...) are refused, a chord needs control, option or command, and command
    // with q, w, h or m is refused.
    static std::optional<AssistantShortcut> fromEvent(const QKeyEvent& event);
    static std::optional<AssistantShortcut> fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers,
                                                         const QString& text = {});

    // "Meta+Space", in the same form as every other chord.
    QString displayText() const { return KeyChord{key, modifiers}.displayText(); }

    Json toJson() const;
    // Needs both "key" and "modifiers"; throws DecodeError otherwise.
    static AssistantShortcut fromJson(const Json& value);

    bool operator==(const AssistantShortcut&) const = default;
};

} // namespace kelvra
