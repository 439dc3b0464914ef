#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace kelvra {

// Writes store files on one background thread, in the order they were handed in, so a caller on
// the main thread never waits for the disk. A write handed in while an earlier one of the same
// file still waits replaces that one's bytes: only the newest content matters. Each write goes
// through DataPaths::writeAtomically; failures are silent (the previous file stays).
class OrderedFileWriter final {
public:
    OrderedFileWriter();
    // Writes what is still queued, then stops.
    ~OrderedFileWriter();
    OrderedFileWriter(const OrderedFileWriter&) = delete;
    OrderedFileWriter& operator=(const OrderedFileWriter&) = delete;

    void write(std::filesystem::path file, std::string bytes);
    // Returns once everything handed in before the call is on disk.
    void waitUntilWritten();

private:
    struct Job {
        std::filesystem::path file;
        std::string bytes;
    };

    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the state above exists
};

} // namespace kelvra
