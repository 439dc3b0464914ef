#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvra {

// The one scheduler of delayed work (debounced refreshes, fallbacks, forced releases): its users
// take it as a shared pointer, so that tests can hand them a scheduler whose time moves only when
// the test says so (tests/support/ManualScheduler.h) instead of waiting. Main thread only. The
// default, eventLoop(), runs each action from a precise single-shot QTimer.
class Scheduler {
public:
    using Handle = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `action` once after `delay` on the main thread, unless cancelled first. Never 0.
    virtual Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // Forgets a pending action; a handle that already ran or is unknown is ignored.
    virtual void cancel(Handle handle) = 0;

    // The scheduler on the Qt event loop, shared by every user.
    static std::shared_ptr<Scheduler> eventLoop();
};

} // namespace kelvra
