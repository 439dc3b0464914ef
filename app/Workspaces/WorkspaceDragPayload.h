#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Workspaces/WorkspaceSidebarDrag.h"

namespace kelvra {

// The text a sidebar drag carries: "kelvra-workspace:" or "kelvra-workspace-group:" followed by
// the id in its upper-case 36-character form. A drop acts only when its text decodes to the item
// the drag state remembers, so a foreign text drag never moves anything.
namespace WorkspaceDragPayload {

inline constexpr std::string_view workspacePrefix = "kelvra-workspace:";
inline constexpr std::string_view groupPrefix = "kelvra-workspace-group:";

std::string encode(const WorkspaceSidebarDrag::Item& item);
// The item of a payload (ids read in either case); none for another prefix or a malformed id.
std::optional<WorkspaceSidebarDrag::Item> decodeItem(std::string_view text);

} // namespace WorkspaceDragPayload
} // namespace kelvra
