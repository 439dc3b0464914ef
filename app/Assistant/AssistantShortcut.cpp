#include "Assistant/AssistantShortcut.h"

#include <nlohmann/json.hpp>

#include <QKeyEvent>

#include <algorithm>

namespace kelvra {

namespace {

// The key's characters ignoring modifiers, lower-cased; empty for keys without a character.
std::optional<std::string> charactersOf(int qtKey, const QString& text) {
    if (qtKey > 0 && qtKey < Qt::Key_Escape) {
        const char32_t c = QChar::toLower(char32_t(qtKey));
        return QString::fromUcs4(&c, 1).toStdString();
    }
    if (qtKey >= Qt::Key_Escape && qtKey != Qt::Key_unknown)
        return std::nullopt; // a special key
    // Qt knows no code for the key: its typed text, unless that is a control character.
    if (text.isEmpty() || text.front().unicode() < 0x20 || text.front().unicode() == 0x7F)
        return std::string();
    return text.toLower().toStdString();
}

} // namespace

bool AssistantShortcut::isAcceptable() const {
    return KeyChord::isSingleCharacter(key) && (modifiers & ModifierFlag::primaryMask) != 0;
}

bool AssistantShortcut::matches(const QKeyEvent& event) const {
    if (event.type() != QEvent::KeyPress)
        return false;
    return matchesKeyPress(event.key(), event.modifiers(), event.text());
}

bool AssistantShortcut::matchesKeyPress(int qtKey, Qt::KeyboardModifiers qtModifiers,
                                        const QString& text) const {
    if (((ModifierFlag::fromQt(qtModifiers) ^ modifiers) & ModifierFlag::chordMask) != 0)
        return false;
    return charactersOf(qtKey, text).value_or(std::string()) == key;
}

std::optional<AssistantShortcut> AssistantShortcut::fromEvent(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    return fromKeyPress(event.key(), event.modifiers(), event.text());
}

std::optional<AssistantShortcut> AssistantShortcut::fromKeyPress(int qtKey, Qt::KeyboardModifiers qtModifiers,
                                                                 const QString& text) {
    const auto characters = charactersOf(qtKey, text);
    if (!characters || characters->empty())
        return std::nullopt;
    const std::uint64_t bits = ModifierFlag::fromQt(qtModifiers);
    if ((bits & ModifierFlag::primaryMask) == 0)
        return std::nullopt;
    if ((bits & ModifierFlag::command) && std::find(reservedCommandKeys.begin(), reservedCommandKeys.end(),
                                                    *characters) != reservedCommandKeys.end())
        return std::nullopt;
    return AssistantShortcut{*characters, bits & ModifierFlag::chordMask};
}

Json AssistantShortcut::toJson() const {
    return KeyChord{key, modifiers}.toJson();
}

AssistantShortcut AssistantShortcut::fromJson(const Json& value) {
    KeyChord chord = KeyChord::fromJson(value);
    return AssistantShortcut{std::move(chord.key), chord.modifiers};
}

} // namespace kelvra
