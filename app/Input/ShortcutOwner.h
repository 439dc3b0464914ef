#pragma once

#include <QString>

#include <string>

#include "Input/KeyChord.h"
#include "Input/ShortcutAction.h"

namespace kelvra {

// Who already holds a chord: an action, a reserved system shortcut, or the Kesta bar's toggle.
class ShortcutOwner final {
public:
    enum class Kind { action, reserved, assistantBar };

    static ShortcutOwner forAction(ShortcutAction action);
    static ShortcutOwner forReserved(std::string title);
    static ShortcutOwner forAssistantBar();

    Kind kind() const { return m_kind; }
    // Meaningful for Kind::action only.
    ShortcutAction action() const { return m_action; }
    // Meaningful for Kind::reserved only.
    const std::string& reservedTitle() const { return m_title; }

    // Why `chord` cannot be given to another action: "Ctrl+Q is reserved for Quit Kelvra",
    // "Ctrl+E is taken by New Tab", "Meta+Space toggles the Kesta bar".
    QString conflictMessage(const KeyChord& chord) const;

    bool operator==(const ShortcutOwner&) const = default;

private:
    ShortcutOwner(Kind kind, ShortcutAction action, std::string title)
        : m_kind(kind), m_action(action), m_title(std::move(title)) {}

    Kind m_kind;
    ShortcutAction m_action;
    std::string m_title;
};

} // namespace kelvra
