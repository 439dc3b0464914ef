#include "support/PrivateKeyring.h"

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvra::test {

namespace {

namespace fs = std::filesystem;

// Set in the child: the private bus, and this script in the private keyring home.
constexpr const char* kBusVariable = "PRIVATE_KEYRING_BUS";
constexpr const char* kScriptVariable = "PRIVATE_KEYRING_SCRIPT";

// sh keyring.sh run <command...>: runs the command on a private bus with an unlocked keyring.
// sh keyring.sh lock | unlock: from inside that command.
constexpr const char* kScript = R"sh(set -e
home=$(dirname "$0")
unlocked() {
    tries=0
    until gdbus call --session --dest org.freedesktop.secrets \
            --object-path /org/freedesktop/secrets/collection/login \
            --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked \
            2>/dev/null | grep -q false; do
        tries=$((tries + 1))
        [ "$tries" -lt 400 ] || { echo "the test keyring did not unlock" >&2; return 1; }
        sleep 0.05
    done
}
case "$1" in
run)
    shift
    export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
    # No prompt may reach a real display, and no desktop variable may steer QtKeychain away from
    # the Secret Service.
    unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
        KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
    # A bus that activates nothing: the daemon is started below, and an unlock prompt finds no
    # prompter and fails at once.
    cat >"$home/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    exec dbus-run-session --config-file="$home/bus.conf" -- sh "$0" start "$@" 2>&1
    ;;
start)
    shift
    printf %s testpass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    gdbus wait --session --timeout 20 org.freedesktop.secrets
    unlocked
    export PRIVATE_KEYRING_BUS="$DBUS_SESSION_BUS_ADDRESS" PRIVATE_KEYRING_SCRIPT="$0"
    exec "$@"
    ;;
lock)
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
        --method org.freedesktop.Secret.Service.Lock "['/org/freedesktop/secrets/collection/login']" >/dev/null
    ;;
unlock)
    # The Secret Service unlocks only through a prompt; gnome-keyring's own interface takes the
    # password over a session, which lives as long as one connection (longer than a gdbus call).
    /usr/bin/python3 - <<'EOF'
import dbus
service = dbus.SessionBus().get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
_, session = service.OpenSession("plain", dbus.String("", variant_level=1),
                                 dbus_interface="org.freedesktop.Secret.Service")
dbus.Interface(service, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface").UnlockWithMasterPassword(
    dbus.ObjectPath("/org/freedesktop/secrets/collection/login"),
    dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(b"testpass"), "text/plain"), signature="oayays"))
EOF
    unlocked
    ;;
esac
)sh";

void runScript(const char* action) {
    const char* script = std::getenv(kScriptVariable);
    if (!script)
        throw std::logic_error("PrivateKeyring used outside PrivateKeyring::enter");
    const auto result = runProgram({"/bin/sh", script, action}, fs::current_path());
    if (result.status != 0)
        throw std::runtime_error(std::string("keyring ") + action + " failed: " + result.output);
}

} // namespace

bool PrivateKeyring::enter() {
    if (const char* bus = std::getenv(kBusVariable)) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
        return true;
    }
    const TempDir home("kelvra-keyring");
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path script = home.write("keyring.sh", kScript);
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const auto result =
        runProgram({"/bin/sh", script.string(), "run", fs::read_symlink("/proc/self/exe").string(),
                    std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name()},
                   home.path());
    if (result.status != 0 || result.output.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << "the test failed on the private keyring (exit " << result.status << "):\n"
                      << result.output;
    return false;
}

void PrivateKeyring::lock() {
    runScript("lock");
}

void PrivateKeyring::unlock() {
    runScript("unlock");
}

std::optional<std::string> PrivateKeyring::lookup(const std::string& key) {
    const auto result = runProgram({"/usr/bin/secret-tool", "lookup", "user", key, "server", "KelvraIDE"},
                                   fs::current_path());
    if (result.status != 0)
        return std::nullopt;
    return result.output;
}

} // namespace kelvra::test
