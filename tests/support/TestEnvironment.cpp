#include "TestEnvironment.h"

#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace kelvra::test {

namespace {

std::filesystem::path g_home;

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

// The names of the inherited variables that start with one of the prefixes. Collected before any
// is removed: unsetenv reorders environ.
std::vector<std::string> inheritedNames(std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        for (std::string_view prefix : prefixes)
            if (name.starts_with(prefix))
                names.emplace_back(name);
    }
    return names;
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
    for (const char* name : {"OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_MODEL", "ANTHROPIC_API_KEY",
                             "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL"})
        ::unsetenv(name);
    // Every setting of ours (profile, local AI, crew socket...) and of git (GIT_DIR, GIT_AUTHOR_*,
    // GIT_CONFIG_*...) that the developer's shell exports: a test sets what it needs itself.
    for (const std::string& name : inheritedNames({"KELVRA_", "GIT_"}))
        ::unsetenv(name.c_str());
}

const std::filesystem::path& testHome() {
    return g_home;
}

} // namespace kelvra::test
