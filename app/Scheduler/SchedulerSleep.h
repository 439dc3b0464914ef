#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

#include "Scheduler/Scheduler.h"

namespace kelvra {

// `co_await SchedulerSleep{scheduler, delay}` suspends a main-thread coroutine until the scheduler
// runs its action, so that waits inside asynchronous flows follow the injectable clock. The
// scheduler is held until then; a coroutine whose owner may go away meanwhile re-checks it after
// the wait.
struct SchedulerSleep final {
    std::shared_ptr<Scheduler> scheduler;
    std::chrono::milliseconds delay;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        scheduler->schedule(delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace kelvra
