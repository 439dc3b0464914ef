#pragma once

#include <string>

#include "Settings/SettingsCategory.h"

namespace kelvra {

// One searchable setting: the page that holds it, the anchor on that page to scroll to (the
// page marks its sections with the same names), the title and one-sentence summary shown in
// the results, and keywords that make it findable by other words (never shown).
struct SettingsSearchEntry final {
    SettingsCategory category;
    std::string anchor;
    std::string title;
    std::string summary;
    std::string keywords;

    // "<category raw value>/<anchor>/<title>", e.g. "appearance/themes/Themes".
    std::string id() const { return std::string(rawValue(category)) + "/" + anchor + "/" + title; }

    bool operator==(const SettingsSearchEntry&) const = default;
};

} // namespace kelvra
