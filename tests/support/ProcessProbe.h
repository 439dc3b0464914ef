#pragma once

#include <sys/types.h>

namespace kelvra::test {

// True once the process has ended: gone, or a zombie that nobody is left to reap. Signals arrive
// asynchronously, so it looks again for a while before it gives up; no test asserts on the time.
bool processEndsSoon(pid_t pid);

// True while a program the shell started holds the terminal's foreground with signal keys on, so
// that an interrupt typed now reaches it. Before that, an interrupt only reaches the shell; bash
// can also sit between its fork and the child's exec with the terminal already handed over, where
// an interrupt is lost, as it would be for a user, who presses again.
bool programHoldsTerminal(int masterFD, pid_t shellPID);

} // namespace kelvra::test
