#include "core/OrderedJobQueue.h"

#include <algorithm>
#include <utility>

namespace kelvra {

OrderedJobQueue::OrderedJobQueue() : m_thread([this] { run(); }) {}

OrderedJobQueue::~OrderedJobQueue() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void OrderedJobQueue::submit(std::string key, Job job) {
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_queue, [&](const Entry& waiting) { return waiting.key == key; });
        m_queue.push_back({std::move(key), std::move(job)});
    }
    m_changed.notify_all();
}

void OrderedJobQueue::waitUntilDone() {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_running; });
}

void OrderedJobQueue::run() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping with nothing left
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        guard.unlock();
        entry.job();
        guard.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace kelvra
