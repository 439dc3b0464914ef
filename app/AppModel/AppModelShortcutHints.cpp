#include "AppModel/AppModel.h"

namespace kelvra {

std::optional<std::string> AppModel::shortcutHint(ShortcutAction action) const {
    const auto chord = m_settings.chord(action);
    if (!chord)
        return std::nullopt;
    return chord->displayText().toStdString();
}

} // namespace kelvra
