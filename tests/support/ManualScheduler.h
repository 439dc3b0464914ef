#pragma once

#include "Scheduler/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>

namespace kelvra::test {

// A scheduler whose time moves only when the test says so: handed to whatever takes a Scheduler,
// it makes delayed work run at an exact point of the test instead of after a real wait.
class ManualScheduler final : public Scheduler {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
        const Handle handle = ++m_last;
        m_pending.emplace(handle, Entry{m_now + delay, std::move(action)});
        return handle;
    }
    void cancel(Handle handle) override { m_pending.erase(handle); }

    // Moves the clock and runs, in time order (ties in the order scheduled), what fell due,
    // including what those actions schedule within the same stretch.
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        while (true) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == m_pending.end() || next->second.due > until)
                break;
            m_now = next->second.due;
            auto action = std::move(next->second.action);
            m_pending.erase(next);
            action();
        }
        m_now = until;
    }

    std::size_t pendingCount() const { return m_pending.size(); }
    // How far the clock has moved; while an action runs, the time it fell due.
    std::chrono::milliseconds now() const { return m_now; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    Handle m_last = 0;
    std::map<Handle, Entry> m_pending;
};

} // namespace kelvra::test
