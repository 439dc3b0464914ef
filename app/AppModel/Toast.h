#pragma once

#include <optional>
#include <string>

#include "AppModel/ToastAction.h"
#include "core/Uuid.h"

namespace kelvra {

enum class ToastKind { success, info, error };

// One notice of the toast stack, kept in AppModel::toasts. Its id is drawn when the notice is
// added and kept when a showing with the same objectID rewrites it in place.
struct Toast final {
    Uuid id;
    std::string text;
    std::optional<std::string> detail;
    bool isPersistent = false; // never expires; stays until removed by tag or closed
    std::optional<std::string> objectID; // the caller's tag
    ToastKind kind = ToastKind::success;
    std::optional<ToastAction> action;

    bool operator==(const Toast&) const = default;
};

// How a toast is shown, besides its text: AppModel::showToast's arguments with their defaults.
struct ToastOptions final {
    std::optional<std::string> detail;
    bool persistent = false;
    std::optional<std::string> objectID;
    ToastKind kind = ToastKind::success;
    std::optional<ToastAction> action;
};

} // namespace kelvra
