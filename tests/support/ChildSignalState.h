#pragma once

#include <csignal>
#include <string>

namespace kelvra::test {

// For the helper programs that tests start as children: this process's blocked signals and its
// SIGPIPE disposition, as "BLOCKED <numbers, or none> PIPE <ignored, default or other>", to show
// what the child started with. Header-only, so that a helper needs no test library.
inline std::string childSignalState() {
    sigset_t blocked;
    ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
    std::string line = "BLOCKED";
    bool any = false;
    for (int signal = 1; signal < NSIG; ++signal)
        if (::sigismember(&blocked, signal) == 1) {
            line += " " + std::to_string(signal);
            any = true;
        }
    if (!any)
        line += " none";
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    return line + (pipe.sa_handler == SIG_IGN   ? " PIPE ignored"
                   : pipe.sa_handler == SIG_DFL ? " PIPE default"
                                                : " PIPE other");
}

} // namespace kelvra::test
