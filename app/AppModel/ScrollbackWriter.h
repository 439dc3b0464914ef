#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Terminal/Block.h"
#include "core/Uuid.h"

namespace kelvra {

// Writes the scrollback of terminal panes on one background thread, so encoding a pane's blocks
// never runs on the main thread. Jobs run one at a time in the order they were handed in: two
// saves of one pane never overlap and an older snapshot never lands after a newer one. A save
// handed in while an earlier one of the same pane still waits replaces it. Owned by the
// application model; the destructor writes what is still queued.
class ScrollbackWriter final {
public:
    using Save = std::function<void(const Uuid& pane, const std::vector<Block>& blocks)>;
    using Remove = std::function<void(const Uuid& pane)>;

    // Called on the writer's thread.
    ScrollbackWriter(Save save, Remove remove);
    ~ScrollbackWriter();
    ScrollbackWriter(const ScrollbackWriter&) = delete;
    ScrollbackWriter& operator=(const ScrollbackWriter&) = delete;

    void save(const Uuid& pane, std::vector<Block> blocks);
    // Drops the pane's waiting save and deletes its file after any save of it already running.
    void remove(const Uuid& pane);
    // Returns once everything handed in before the call is done.
    void waitUntilWritten();

private:
    struct Job {
        Uuid pane;
        std::optional<std::vector<Block>> blocks; // none: remove
    };

    void enqueue(Job job);
    void run();

    Save m_save;
    Remove m_remove;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the state above exists
};

} // namespace kelvra
