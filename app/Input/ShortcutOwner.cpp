#include "Input/ShortcutOwner.h"

namespace kelvra {

ShortcutOwner ShortcutOwner::forAction(ShortcutAction action) {
    return {Kind::action, action, {}};
}

ShortcutOwner ShortcutOwner::forReserved(std::string title) {
    return {Kind::reserved, ShortcutAction::newTab, std::move(title)};
}

ShortcutOwner ShortcutOwner::forAssistantBar() {
    return {Kind::assistantBar, ShortcutAction::newTab, {}};
}

QString ShortcutOwner::conflictMessage(const KeyChord& chord) const {
    const QString display = chord.displayText();
    switch (m_kind) {
    case Kind::reserved:
        return display + QStringLiteral(" is reserved for ") + QString::fromStdString(m_title);
    case Kind::assistantBar:
        return display + QStringLiteral(" toggles the Kesta bar");
    case Kind::action:
        break;
    }
    const std::string_view name = title(m_action);
    return display + QStringLiteral(" is taken by ") + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace kelvra
