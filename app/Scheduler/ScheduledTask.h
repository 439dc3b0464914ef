#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Scheduler/Scheduler.h"

namespace kelvra {

// One slot of delayed work on a scheduler: at most one action waits in it. Starting it again
// replaces the waiting action (a debounce); cancel() and the destructor forget it. A member of
// the object whose work it delays, so an action may use that object freely: it never runs after
// the object is gone. Main thread only.
class ScheduledTask final {
public:
    explicit ScheduledTask(std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop());
    ~ScheduledTask();
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    // Runs `action` after `delay` instead of whatever waits. The task is no longer pending while
    // the action runs, so the action may start it again.
    void start(std::chrono::milliseconds delay, std::function<void()> action);
    void cancel();
    bool isPending() const { return m_handle.has_value(); }

    // Later work goes through `scheduler`; what waits is cancelled.
    void setScheduler(std::shared_ptr<Scheduler> scheduler);

private:
    std::shared_ptr<Scheduler> m_scheduler;
    std::optional<Scheduler::Handle> m_handle;
};

} // namespace kelvra
