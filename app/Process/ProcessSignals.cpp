#include "Process/ProcessSignals.h"

#include <csignal>

namespace kelvra::ProcessSignals {

void applyApplicationPolicy() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &action, nullptr);
}

} // namespace kelvra::ProcessSignals
