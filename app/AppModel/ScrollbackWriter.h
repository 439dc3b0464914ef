#pragma once

#include <functional>
#include <vector>

#include "Terminal/Block.h"
#include "core/OrderedJobQueue.h"
#include "core/Uuid.h"

namespace kelvra {

// Writes the scrollback of terminal panes on one background thread, so encoding a pane's blocks
// never runs on the main thread. Jobs run one at a time in the order they were handed in: two
// saves of one pane never overlap and an older snapshot never lands after a newer one. A save
// or removal handed in while an earlier job of the same pane still waits replaces it. Owned by
// the application model; the destructor writes what is still queued.
class ScrollbackWriter final {
public:
    using Save = std::function<void(const Uuid& pane, const std::vector<Block>& blocks)>;
    using Remove = std::function<void(const Uuid& pane)>;

    // Called on the writer's thread.
    ScrollbackWriter(Save save, Remove remove) : m_save(std::move(save)), m_remove(std::move(remove)) {}

    void save(const Uuid& pane, std::vector<Block> blocks);
    // Drops the pane's waiting save and deletes its file after any save of it already running.
    void remove(const Uuid& pane);
    // Returns once everything handed in before the call is done.
    void waitUntilWritten() { m_queue.waitUntilDone(); }

private:
    Save m_save;
    Remove m_remove;
    OrderedJobQueue m_queue; // last: drains while the callbacks above still exist
};

} // namespace kelvra
