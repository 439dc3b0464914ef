#include "core/OrderedFileWriter.h"

#include "core/DataPaths.h"

#include <algorithm>
#include <exception>

namespace kelvra {

OrderedFileWriter::OrderedFileWriter() : m_thread([this] { run(); }) {}

OrderedFileWriter::~OrderedFileWriter() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void OrderedFileWriter::write(std::filesystem::path file, std::string bytes) {
    {
        std::lock_guard guard(m_lock);
        const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job& job) { return job.file == file; });
        if (queued != m_queue.end())
            queued->bytes = std::move(bytes);
        else
            m_queue.push_back({std::move(file), std::move(bytes)});
    }
    m_changed.notify_all();
}

void OrderedFileWriter::waitUntilWritten() {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_writing; });
}

void OrderedFileWriter::run() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping with nothing left
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        guard.unlock();
        try {
            DataPaths::writeAtomically(job.bytes, job.file);
        } catch (const std::exception&) {
        }
        guard.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace kelvra
