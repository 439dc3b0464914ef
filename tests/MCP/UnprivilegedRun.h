#pragma once

namespace kelvra::test {

// For tests of files their user may not read: root reads every file whatever its mode. A test
// that needs it begins with `if (!test::runsUnprivileged()) return;`. Run as root, the call runs
// the same test again in a child process as the user "nobody" (setpriv), fails the test with the
// child's output when the child fails, and returns false. Run as anyone else (that child
// included), it returns true and the body runs.
bool runsUnprivileged();

} // namespace kelvra::test
