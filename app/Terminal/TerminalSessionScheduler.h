#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvra {

// Delayed work of a terminal session (the launch-command fallback, the forced release of
// synchronized output) goes through this, so that tests can move time by hand instead of
// waiting. Main thread only. The default runs each action from a precise single-shot QTimer.
class TerminalSessionScheduler {
public:
    using Handle = std::uint64_t;

    virtual ~TerminalSessionScheduler() = default;

    // Runs `action` once after `delay` on the main thread, unless cancelled first. Never 0.
    virtual Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // Forgets a pending action; a handle that already ran or is unknown is ignored.
    virtual void cancel(Handle handle) = 0;

    // The scheduler on the Qt event loop, shared by all sessions.
    static std::shared_ptr<TerminalSessionScheduler> eventLoop();
};

} // namespace kelvra
