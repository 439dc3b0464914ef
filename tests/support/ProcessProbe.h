#pragma once

#include <sys/types.h>

namespace kelvra::test {

// True once the process has ended: gone, or a zombie that nobody is left to reap. Signals arrive
// asynchronously, so it looks again for a while before it gives up; no test asserts on the time.
bool processEndsSoon(pid_t pid);

} // namespace kelvra::test
