#include "Input/ShortcutGroup.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 5> rawValues{"workspace", "panes", "navigate", "editing", "app"};
}

const std::array<ShortcutGroup, 5>& allShortcutGroups() {
    static constexpr auto all = RawValues::allCases<ShortcutGroup, 5>();
    return all;
}

std::string_view rawValue(ShortcutGroup group) {
    return rawValues[std::size_t(group)];
}

std::optional<ShortcutGroup> shortcutGroupFromRawValue(std::string_view raw) {
    return RawValues::find<ShortcutGroup>(rawValues, raw);
}

} // namespace kelvra
