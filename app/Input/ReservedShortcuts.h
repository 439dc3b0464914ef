#pragma once

#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Input/KeyChord.h"

namespace kelvra {

// The twelve system chords that no action may take (quit, settings, hide, minimize, the tab
// numbers, the edit commands). Immutable tables built once on first use.
namespace ReservedShortcuts {

struct Entry final {
    std::vector<KeyChord> chords;
    std::string title;
    // The chord's display text; the tab row shows "Ctrl+1 … Ctrl+9".
    QString display;
};

const std::vector<Entry>& entries();
// Every chord of every entry, to the entry's title.
const std::unordered_map<KeyChord, std::string>& byChord();
// The title of the entry holding exactly this chord (same key, same modifiers), or none.
std::optional<std::string> titleFor(const KeyChord& chord);

} // namespace ReservedShortcuts
} // namespace kelvra
