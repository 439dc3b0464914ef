#include "AppModel/ScrollbackWriter.h"

#include <algorithm>
#include <utility>

namespace kelvra {

ScrollbackWriter::ScrollbackWriter(Save save, Remove remove)
    : m_save(std::move(save)), m_remove(std::move(remove)), m_thread([this] { run(); }) {}

ScrollbackWriter::~ScrollbackWriter() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ScrollbackWriter::save(const Uuid& pane, std::vector<Block> blocks) { enqueue({pane, std::move(blocks)}); }

void ScrollbackWriter::remove(const Uuid& pane) { enqueue({pane, std::nullopt}); }

// Only the newest intent for a pane matters among jobs that have not started: a waiting save is
// superseded by a later save or a removal.
void ScrollbackWriter::enqueue(Job job) {
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_queue, [&](const Job& waiting) { return waiting.pane == job.pane && waiting.blocks; });
        m_queue.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void ScrollbackWriter::waitUntilWritten() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void ScrollbackWriter::run() {
    std::unique_lock lock(m_lock);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        lock.unlock();
        if (job.blocks)
            m_save(job.pane, *job.blocks);
        else
            m_remove(job.pane);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace kelvra
