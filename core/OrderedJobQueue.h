#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kelvra {

// Runs jobs on one background thread, one at a time in the order they were handed in, so a
// caller on the main thread never waits for the disk. Each job carries a key (a file, a pane):
// a job handed in while an earlier one of the same key has not started replaces it, since only
// the newest intent matters. Two jobs of one key therefore never overlap, and an older one never
// runs after a newer one.
class OrderedJobQueue final {
public:
    using Job = std::function<void()>;

    OrderedJobQueue();
    // Runs what is still queued, then stops.
    ~OrderedJobQueue();
    OrderedJobQueue(const OrderedJobQueue&) = delete;
    OrderedJobQueue& operator=(const OrderedJobQueue&) = delete;

    void submit(std::string key, Job job);
    // Returns once every job handed in before the call has run.
    void waitUntilDone();

private:
    struct Entry {
        std::string key;
        Job job;
    };

    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Entry> m_queue;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the state above exists
};

} // namespace kelvra
