#include "Scheduler/ScheduledTask.h"

#include <utility>

namespace kelvra {

ScheduledTask::ScheduledTask(std::shared_ptr<Scheduler> scheduler) : m_scheduler(std::move(scheduler)) {}

ScheduledTask::~ScheduledTask() { cancel(); }

void ScheduledTask::start(std::chrono::milliseconds delay, std::function<void()> action) {
    cancel();
    // Cancelled at the latest by the destructor, so `this` outlives every call.
    m_handle = m_scheduler->schedule(delay, [this, action = std::move(action)] {
        m_handle.reset();
        action();
    });
}

void ScheduledTask::cancel() {
    if (m_handle)
        m_scheduler->cancel(*std::exchange(m_handle, std::nullopt));
}

void ScheduledTask::setScheduler(std::shared_ptr<Scheduler> scheduler) {
    cancel();
    m_scheduler = std::move(scheduler);
}

} // namespace kelvra
