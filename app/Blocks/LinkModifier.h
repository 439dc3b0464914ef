#pragma once

#include <QtCore/qnamespace.h>

namespace kelvra {

// Links in terminal text open with Ctrl held (Command's place on this platform).
inline bool linkModifierHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

} // namespace kelvra
