#pragma once

#include <optional>
#include <string>

namespace kelvra::test {

// A real Secret Service of the test's own: gnome-keyring-daemon unlocked with a test password on
// a private session bus, its keyring in a private home. The developer's bus and keyring are never
// reached, and an unlock prompt fails at once (no display), as when the user dismisses it.
//
// A test that needs it begins with `if (!test::PrivateKeyring::enter()) return;`. In the test
// process the call runs the same test again in a child process under dbus-run-session (one
// daemon per child), fails the test with the child's output when the child fails, and returns
// false. In that child it joins the private bus and returns true, so the body runs there.
class PrivateKeyring final {
public:
    PrivateKeyring() = delete;

    static bool enter();
    // Locks the login collection, as a screen lock or the keyring's own time-out does.
    static void lock();
    // Unlocks it again with the test password, as the user would at the prompt.
    static void unlock();
    // What the keyring holds for the QtKeychain entry `key` of the service "KelvraIDE", read with
    // secret-tool; none when it holds nothing (or is locked).
    static std::optional<std::string> lookup(const std::string& key);
};

} // namespace kelvra::test
