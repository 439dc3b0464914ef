#pragma once

#include <chrono>
#include <optional>

#include <sys/types.h>

namespace kelvra {

// One child of this process from its start to its reaping. Where the kernel has process
// descriptors it offers one that becomes readable at the child's exit, for poll() or a socket
// notifier. The exit is seen without reaping, so that the child's id, and so its process-group
// id, stays reserved for as long as it may still need a signal. Created by whoever started the
// child, right after the spawn or fork; that owner reaps it (tryReap, reap) or hands it to
// reapInBackground. Destroying it closes the descriptor and leaves the child as it is. Not
// thread-safe.
class ChildExitWatcher final {
public:
    struct Exit {
        enum class Kind {
            exited,
            signalled,
            lost, // something else in the process reaped it; the status is unknown
        };
        Kind kind = Kind::exited;
        int number = 0; // the exit code or the signal number
    };

    ChildExitWatcher() = default; // watches nothing
    explicit ChildExitWatcher(pid_t pid);
    ~ChildExitWatcher();
    ChildExitWatcher(ChildExitWatcher&& other) noexcept;
    ChildExitWatcher& operator=(ChildExitWatcher&& other) noexcept;
    ChildExitWatcher(const ChildExitWatcher&) = delete;
    ChildExitWatcher& operator=(const ChildExitWatcher&) = delete;

    pid_t pid() const { return m_pid; }
    // The process descriptor, readable once the child has exited and open for the watcher's
    // life; -1 on kernels without them (look with hasExited then).
    int exitDescriptor() const { return m_descriptor; }

    // True once the child has exited, reaped or not.
    bool hasExited() const;
    // Waits at most timeout for the exit; true once the child has exited.
    bool waitForExit(std::chrono::milliseconds timeout) const;

    // Reaps the child when it has exited; none while it runs. Once the child is reaped, both
    // report it lost rather than wait for an id that may belong to another child by then.
    std::optional<Exit> tryReap();
    // Waits for the child's exit and reaps it.
    Exit reap();

    // Sends the signal to the child's process group; SIGKILL goes to the child itself too, in
    // case it moved to another group. Nothing once the child is reaped, when its ids may already
    // belong to others.
    void signalGroup(int signal) const;

    // Hands the child to a thread of its own that kills the group if the child has not exited
    // within grace, then reaps it, so that no zombie outlives its owner and the caller never
    // waits. This watcher watches nothing afterwards.
    void reapInBackground(std::chrono::milliseconds grace);

private:
    Exit finishReap(int waitStatus);
    void closeDescriptor();

    pid_t m_pid = -1;
    int m_descriptor = -1;
    bool m_reaped = false;
};

} // namespace kelvra
