#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The five sections in which the shortcut actions are listed, in this order.
enum class ShortcutGroup { workspace, panes, navigate, editing, app };

const std::array<ShortcutGroup, 5>& allShortcutGroups();
// The case name ("workspace", ...); also its id.
std::string_view rawValue(ShortcutGroup group);
std::optional<ShortcutGroup> shortcutGroupFromRawValue(std::string_view raw);

} // namespace kelvra
