#pragma once

#include <memory>

namespace kelvra {

// The caller's handle for stopping runs it has started. Copies share one state: cancel() on any
// copy, from any thread, ends every run that holds one (its process group gets SIGTERM, then
// SIGKILL after the grace period) and every run that has not started yet ends without starting.
// Such runs report "cancelled", never a failure or a success. Cancelling cannot be undone: a new
// run wants a new token.
class CancelToken final {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Becomes readable once cancelled and stays so, for waiting in poll() beside other
    // descriptors; never read from it. -1 when the system had no descriptor to spare: then only
    // isCancelled() tells.
    int descriptor() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace kelvra
