#include "AppModel/AppModel.h"

namespace kelvra {

std::optional<QKeySequence> AppModel::menuShortcut(ShortcutAction action) const {
    const auto chord = m_settings.chord(action);
    if (!chord)
        return std::nullopt;
    const AssistantShortcut& bar = m_settings.assistantBarShortcut;
    if (chord->key == bar.key && chord->modifiers == bar.modifiers)
        return std::nullopt;
    return chord->keyboardShortcut();
}

std::optional<QString> AppModel::shortcutHint(ShortcutAction action) const {
    const auto chord = m_settings.chord(action);
    if (!chord)
        return std::nullopt;
    return chord->displayText();
}

} // namespace kelvra
