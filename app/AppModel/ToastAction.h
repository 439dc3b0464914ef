#pragma once

#include <functional>
#include <string>

namespace kelvra {

// The one button a toast may carry. Two actions are equal when their labels are; the emphasis and
// the handler take no part.
struct ToastAction final {
    std::string label; // "Restart", "Download", "Undo"
    bool prominent = false;
    std::function<void()> handler; // run on the main thread

    bool operator==(const ToastAction& other) const { return label == other.label; }
};

} // namespace kelvra
