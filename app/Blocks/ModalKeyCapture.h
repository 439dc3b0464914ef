#pragma once

#include <atomic>

namespace kelvra {

// True while a modal view of a pane (the open-link dialog, a close confirmation, the agent menu,
// the command-history popover) has the keyboard; those views set it while they are open. The
// grid's mouse layer, the composer and the selectable output text read it to stay out of the way.
// Process-wide; false at start.
namespace ModalKeyCapture {

inline std::atomic<bool>& isActiveFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}
inline bool isActive() { return isActiveFlag().load(); }
inline void setActive(bool active) { isActiveFlag().store(active); }

} // namespace ModalKeyCapture
} // namespace kelvra
