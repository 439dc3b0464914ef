#include "Workspaces/WorkspaceDragPayload.h"

namespace kelvra::WorkspaceDragPayload {

using Item = WorkspaceSidebarDrag::Item;

std::string encode(const Item& item) {
    const std::string_view prefix = item.kind == Item::Kind::group ? groupPrefix : workspacePrefix;
    return std::string(prefix) + item.id.toString();
}

std::optional<Item> decodeItem(std::string_view text) {
    if (text.starts_with(groupPrefix)) {
        if (const auto id = Uuid::parse(text.substr(groupPrefix.size())))
            return Item::group(*id);
        return std::nullopt;
    }
    if (text.starts_with(workspacePrefix)) {
        if (const auto id = Uuid::parse(text.substr(workspacePrefix.size())))
            return Item::workspace(*id);
    }
    return std::nullopt;
}

} // namespace kelvra::WorkspaceDragPayload
