#include "Process/SigpipeBlocker.h"

#include <ctime>

#include <pthread.h>

namespace kelvra {

namespace {

sigset_t sigpipeOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

} // namespace

SigpipeBlocker::SigpipeBlocker() {
    const sigset_t set = sigpipeOnly();
    ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

SigpipeBlocker::~SigpipeBlocker() {
    const sigset_t set = sigpipeOnly();
    const timespec zero{0, 0};
    while (::sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace kelvra
