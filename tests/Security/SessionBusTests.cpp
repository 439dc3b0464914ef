// Whether the process was given a session bus, from the environment and the runtime directory.
#include "Security/SessionBus.h"

#include "support/TempDir.h"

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

} // namespace
} // namespace kelvra
