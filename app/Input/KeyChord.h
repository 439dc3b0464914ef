#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/StoreJson.h"

class QKeyEvent;

namespace kelvra {

class KeyboardLayout;

// The modifier bits a chord stores. They are the values settings.json has always held, so they
// never change; Qt's modifiers map onto them as command = Ctrl, control = Meta, option = Alt.
namespace ModifierFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
// The four bits a chord keeps and compares.
inline constexpr std::uint64_t chordMask = 0x1E0000;
// At least one of these makes a chord; shift alone never does.
inline constexpr std::uint64_t primaryMask = 0x1C0000;

// The stored bits of Qt's modifiers (keypad and group-switch bits are dropped).
std::uint64_t fromQt(Qt::KeyboardModifiers modifiers);
// Qt's modifiers for stored bits; bits outside the chord mask are ignored.
Qt::KeyboardModifiers toQt(std::uint64_t modifiers);
} // namespace ModifierFlag

// A key with modifiers: the stored form of a keyboard shortcut. The key is one character in
// lower case, a named key ("return", "tab", "delete", "forwarddelete", the arrows "up", "down",
// "left", "right", "home", "end", "pageup", "pagedown"), "f1" to "f12", or "" for an override
// that leaves its action unassigned. A plain value: nothing is checked on construction.
struct KeyChord final {
    std::string key;
    std::uint64_t modifiers = 0;

    // "f" followed by a decimal number from 1 to 12 (a leading "+" and zeros are accepted).
    static std::optional<int> functionKeyNumber(std::string_view key);
    static bool isFunctionKey(std::string_view key) { return functionKeyNumber(key).has_value(); }
    static bool isNamedKey(std::string_view key);
    // Exactly one user-perceived character (a grapheme cluster).
    static bool isSingleCharacter(std::string_view key);
    // Exactly one user-perceived character, a function key or a named key.
    static bool isValidKey(std::string_view key);

    bool hasPrimaryModifier() const { return (modifiers & ModifierFlag::primaryMask) != 0; }

    // The label of the key alone, in the platform's native text: "F5", "Return", "Space", "T".
    QString keyLabel() const;
    // The names of the set modifiers in the fixed order control, command, option, shift
    // ("Meta", "Ctrl", "Alt", "Shift" here); empty when none is set.
    QStringList modifierNames() const;
    // The chord as every shortcut hint, conflict message and settings row shows it:
    // "Ctrl+Shift+T".
    QString displayText() const;

    // Qt's key code for the key, or none when Qt has no single key for it.
    std::optional<int> qtKey() const;
    // The menu shortcut of the chord: none for an invalid key, or for a key other than F1-F12
    // without control, option or command.
    std::optional<QKeySequence> keyboardShortcut() const;

    // A chord from a key press, or none when the press cannot be a shortcut (see fromKeyPress).
    // The key cap of a shifted press comes from the X server's keyboard layout (none off X11).
    static std::optional<KeyChord> fromEvent(const QKeyEvent& event);
    // The same with the given layout (none: Qt's key as it is), which turns the event's native
    // key code and group into the key cap.
    static std::optional<KeyChord> fromEvent(const QKeyEvent& event, const KeyboardLayout* layout);
    // The recording rule over Qt's key code and modifiers: named keys and F1-F12 by their code,
    // any other key by its character, lower-cased. With shift on a non-letter, `keyCap` (what the
    // key gives without shift in the active layout) names the key when known, so Shift+Ctrl+7
    // records as "7" on a US and on a German keyboard alike; unknown, the shifted symbol stays.
    // F1-F12 need no modifier; every other key needs control, option or command. `text` serves
    // when Qt gives no key code.
    static std::optional<KeyChord> fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers,
                                                const QString& text = {},
                                                std::optional<char32_t> keyCap = std::nullopt);

    // {"key": ..., "modifiers": ...}; decoding needs both and takes them as they are.
    Json toJson() const;
    static KeyChord fromJson(const Json& value);

    bool operator==(const KeyChord&) const = default;
};

} // namespace kelvra

template <> struct std::hash<kelvra::KeyChord> {
    std::size_t operator()(const kelvra::KeyChord& chord) const noexcept {
        return std::hash<std::string>()(chord.key) ^ (std::hash<std::uint64_t>()(chord.modifiers) << 1);
    }
};
