// Whether the process was given a session bus, from the environment and the runtime directory.
#include "Security/SessionBus.h"

#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusError>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// A Unix socket listening at `path` while it lives.
class ListeningSocket final {
public:
    explicit ListeningSocket(const fs::path& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 1), 0);
    }
    ~ListeningSocket() { ::close(m_fd); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

private:
    int m_fd;
};

enum class RuntimeBus { none, socket, plainFile };

TEST(SessionBus, IsConfiguredByAddressOrRuntimeDirectorySocket) {
    struct Case {
        const char* address;
        bool runtimeDirectory;
        RuntimeBus bus;
        bool configured;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", false, RuntimeBus::none, true},
        {"unix:path=/run/user/1000/bus", true, RuntimeBus::none, true},
        {nullptr, true, RuntimeBus::socket, true},
        {"", true, RuntimeBus::socket, true},
        {nullptr, true, RuntimeBus::none, false},
        // Only a socket is a bus; a file of that name is not.
        {nullptr, true, RuntimeBus::plainFile, false},
        // Without either, libdbus would autolaunch a bus: not configured.
        {nullptr, false, RuntimeBus::none, false},
        {"", false, RuntimeBus::none, false},
    };
    for (const Case& c : cases) {
        const test::TempDir runtime("kelvra-bus");
        std::optional<ListeningSocket> socket;
        if (c.bus == RuntimeBus::socket)
            socket.emplace(runtime.path() / "bus");
        if (c.bus == RuntimeBus::plainFile)
            runtime.write("bus", "");
        const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const test::ScopedEnv directory("XDG_RUNTIME_DIR", c.runtimeDirectory ? runtime.path().c_str() : nullptr);
        EXPECT_EQ(SessionBus::isConfigured(), c.configured)
            << (c.address ? c.address : "(unset)") << " runtime directory " << c.runtimeDirectory << " bus "
            << int(c.bus);
    }
}

// With no bus configured, the session connection fails without libdbus launching one for the
// display, and no child is given the address that refused it.
TEST(SessionBus, NoConfiguredBusIsNeverLaunched) {
    const test::TempDir runtime("kelvra-bus");
    const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const test::ScopedEnv directory("XDG_RUNTIME_DIR", runtime.path().c_str());
    // A display libdbus would try to launch a bus for.
    const test::ScopedEnv display("DISPLAY", ":424242");
    SessionBus::refuseAutolaunch();
    EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_FALSE(bus.isConnected());
    EXPECT_EQ(bus.lastError().message().indexOf(QStringLiteral("launch")), -1) << bus.lastError().message().toStdString();
}

} // namespace
} // namespace kelvra
