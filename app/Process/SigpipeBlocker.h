#pragma once

#include <csignal>

namespace kelvra {

// Keeps SIGPIPE blocked on the calling thread for its lifetime, then discards a SIGPIPE raised
// meanwhile and restores the thread's mask: a write to a pipe whose reader has gone fails with
// EPIPE instead of ending the application, whatever the process-wide disposition is. For the
// thread that feeds a child's standard input; a scoped object on that thread's stack.
class SigpipeBlocker final {
public:
    SigpipeBlocker();
    ~SigpipeBlocker();
    SigpipeBlocker(const SigpipeBlocker&) = delete;
    SigpipeBlocker& operator=(const SigpipeBlocker&) = delete;

private:
    sigset_t m_previous;
};

} // namespace kelvra
