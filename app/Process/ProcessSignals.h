#pragma once

namespace kelvra::ProcessSignals {

// Sets the application's process-wide signal dispositions; called once at start-up, before any
// thread starts (test programs that rely on it call it too). SIGPIPE is ignored, so that a write
// to a pipe or socket whose reader has gone fails with EPIPE instead of ending the application;
// our own writers do not rely on it (they send with MSG_NOSIGNAL or block the signal on the
// writing thread). SIGCHLD keeps its default, so that every child waits for its own owner to
// reap it. Children inherit neither: the process runner and the pseudo-terminal reset every
// disposition before exec.
void applyApplicationPolicy();

} // namespace kelvra::ProcessSignals
