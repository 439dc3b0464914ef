#include "TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kelvra::test {

namespace {

std::filesystem::path g_home;

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

} // namespace

void isolateProcessEnvironment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    g_home = std::filesystem::canonical(pattern);
    std::atexit(removeHome);

    ::setenv("HOME", g_home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_home / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (g_home / ".local/state").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No test may reach the developer's session bus (keyring, notifications).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-test-bus", 1);
    for (const char* name : {"KELVRA_DATA_PROFILE", "KELVRA_LOCAL_AI_ENABLED", "KELVRA_LOCAL_AI_PROVIDER",
                             "KELVRA_LOCAL_AI_MODEL", "KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", "OPENAI_API_KEY",
                             "OPENAI_BASE_URL", "OPENAI_MODEL", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL",
                             "ANTHROPIC_MODEL"})
        ::unsetenv(name);
}

const std::filesystem::path& testHome() {
    return g_home;
}

} // namespace kelvra::test
