#include "Scheduler/Scheduler.h"

#include <QTimer>

#include <map>

namespace kelvra {

namespace {

class EventLoopScheduler final : public Scheduler {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
        const Handle handle = ++m_lastHandle;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, handle, action = std::move(action)] {
            // The timer goes first: the action may schedule or cancel other work.
            const auto found = m_timers.find(handle);
            if (found == m_timers.end())
                return;
            found->second.release()->deleteLater();
            m_timers.erase(found);
            action();
        });
        timer->start(delay);
        m_timers.emplace(handle, std::move(timer));
        return handle;
    }

    void cancel(Handle handle) override {
        const auto found = m_timers.find(handle);
        if (found == m_timers.end())
            return;
        found->second->stop();
        found->second.release()->deleteLater();
        m_timers.erase(found);
    }

private:
    Handle m_lastHandle = 0;
    std::map<Handle, std::unique_ptr<QTimer>> m_timers;
};

} // namespace

std::shared_ptr<Scheduler> Scheduler::eventLoop() {
    // Never destroyed: its timers must not outlive the application object at exit.
    static const auto* scheduler = new std::shared_ptr<Scheduler>(std::make_shared<EventLoopScheduler>());
    return *scheduler;
}

} // namespace kelvra
